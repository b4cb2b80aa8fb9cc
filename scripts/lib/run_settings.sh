# Sourced by scripts/run.sh (and by the test that checks what it sets): points a client
# deployment at a running service double, the way any deployment is pointed elsewhere.
# Usage: write_run_settings <program folder> <data folder> <port> <socket port> <CA file>
#   writes <program folder>/res/setting.xml (every host the double's), turns the setting
#   "reading_setting" on in <data folder> (XDG_DATA_HOME) and exports what the stand-ins
#   read from the environment: the CA they trust (KMV_EXTRA_CA_FILE) and the storage
#   upload host (KMV_QINIU_UP_HOST), so that imports and log uploads reach the double.
write_run_settings() {
  local program_dir=$1 data_dir=$2 port=$3 socket_port=$4 ca_file=$5
  local base="https://127.0.0.1:$port"
  mkdir -p "$program_dir/res" "$data_dir/Kalmorvend_tea"
  cat >"$program_dir/res/setting.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<ProjectSetting>
  <Using>local</Using>
  <local>
    <e Name="API_HOST" Value="https://127.0.0.1"/>
    <e Name="API_PORT" Value="$port"/>
    <e Name="API_PPT_HOST" Value="$base"/>
    <e Name="API_SERVER_HOST" Value="$base"/>
    <e Name="WEB_HOST" Value="$base"/>
    <e Name="API_GEETEST_HOST" Value="$base/files/captcha.html"/>
    <e Name="SOCKET_HOST" Value="127.0.0.1:$socket_port"/>
  </local>
</ProjectSetting>
XML
  # The settings file is Base64 of styled JSON. The data folder may be another run's too,
  # whose client may be reading the file: it is replaced whole, never rewritten in place.
  local settings="$data_dir/Kalmorvend_tea/_global_setting_.dat"
  printf '{\n   "reading_setting" : "true"\n}\n' | base64 -w0 >"$settings.$$"
  mv -f "$settings.$$" "$settings"
  # Only here: the captcha web page and the simulated SDKs trust the double's CA.
  export KMV_EXTRA_CA_FILE=$ca_file
  # The storage stand-in uploads to the double's storage host, not to the production one.
  export KMV_QINIU_UP_HOST=$base/storage
}
