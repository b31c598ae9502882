# The project's build settings with their default values (see BuildSettings.cmake).
# Keep one line per setting: qel_setting(NAME "default" "meaning").
qel_setting(DATA_KEY "Rt8wQs3LmZ6vBn1D" "Key text of the payload cipher: packages, chapter files, config.json, stored settings, request payloads")
qel_setting(LOGIN_KEY "Hn5xPw2KcV8rTq3M" "Key text of the cipher of the account password field")
qel_setting(RSA_PUBLIC_KEY_XML "" "RSA public key (XML RSAKeyValue) of RsaUtils.Encrypt; empty turns RSA encryption off")
qel_setting(DEV_LOGIN_SECRET "qel-development-login-secret" "Secret that signs development login tokens (HMAC-SHA256); empty turns development login off")
qel_setting(ATTRIBUTION_ADDR "" "Address of the attribution service, to which the report's parameter text is appended (ends in ? or &); empty turns the report off")
qel_setting(ATTRIBUTION_APP_ID "" "The app's id at the attribution service")
qel_setting(ATTRIBUTION_SIGN_KEY "" "Signing key shared with the attribution service (32 characters); empty turns the report off")
qel_setting(SERVER_ADDR_OUT "http://127.0.0.1:7000/api/v1" "Base address of the production game server (ends in /api/v1)")
qel_setting(SERVER_ADDR_INNER "http://127.0.0.1:7001/api/v1" "Base address of the LAN test game server (ends in /api/v1)")
qel_setting(DOWNLOAD_DOMAIN_OLD "" "Former download host word in update archive URLs, replaced by DOWNLOAD_DOMAIN_NEW; empty = URLs used as given")
qel_setting(DOWNLOAD_DOMAIN_NEW "" "Download host word that replaces DOWNLOAD_DOMAIN_OLD in update archive URLs")
