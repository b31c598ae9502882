# The project's build settings with their default values (see BuildSettings.cmake).
# Keep one line per setting: qel_setting(NAME "default" "meaning").
qel_setting(DATA_KEY "Rt8wQs3LmZ6vBn1D" "Key text of the payload cipher: packages, chapter files, config.json, stored settings, request payloads")
qel_setting(LOGIN_KEY "Hn5xPw2KcV8rTq3M" "Key text of the cipher of the account password field")
qel_setting(RSA_PUBLIC_KEY_XML "" "RSA public key (XML RSAKeyValue) of RsaUtils.Encrypt; empty turns RSA encryption off")
qel_setting(DEV_LOGIN_SECRET "qel-development-login-secret" "Secret that signs development login tokens (HMAC-SHA256); empty turns development login off")
qel_setting(SERVER_ADDR_OUT "http://127.0.0.1:7000/api/v1" "Base address of the production game server (ends in /api/v1)")
qel_setting(SERVER_ADDR_INNER "http://127.0.0.1:7001/api/v1" "Base address of the LAN test game server (ends in /api/v1)")
qel_setting(TAP_CLIENT_ID "w7RkZq2NbLx9TmHe4s" "Client id of the TapTap services (SDK set-up, login, anti-addiction game id, analytics)")
qel_setting(TAP_CLIENT_TOKEN "" "Client token of the TapTap services (40 characters); empty: the SDK is not set up")
qel_setting(TAP_SERVER_URL "" "Service address of the TapTap services; empty: the SDK is not set up")
qel_setting(CHAPTER_CODE_ID "" "Placement id of the chapter-unlock rewarded video; empty: the desktop ad uses its own placement")
