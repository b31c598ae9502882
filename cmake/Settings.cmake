# The project's build settings with their default values (see BuildSettings.cmake).
# Keep one line per setting: qel_setting(NAME "default" "meaning").
