#!/usr/bin/env bash
# Runs WardaleCounter against simulated gates on loopback, with a demo data folder of its own.
# Under no display it runs inside Xvfb and saves demo/screenshot.png.
set -euo pipefail
BUILD=${1:-build}
HERE=$(cd "$(dirname "$0")" && pwd)
DATA="$HERE/data"
PROGRAM="$BUILD/src/wardalecounter"
SIM="$BUILD/tools/gatesim/wardale-gatesim"
SECONDS_UNDER_XVFB=${DEMO_SECONDS:-16}

rm -rf "$DATA"
mkdir -p "$DATA"
# Settings are written in the ANSI code page (CP932) like a real installation's.
iconv -f UTF-8 -t CP932 > "$DATA/options.ini" <<'INI'
[基本設定]
人数カウントのみ=NO
書名ファイル=\書名.csv
書名取得プラグイン=\plugin\wardale-demo-titles
外部タグ表示=YES
開始時間帯=8
終了時間帯=21
WindowLeft=40
WindowTop=40
WindowWidth=1000
WindowHeight=760
WindowState=0
終了時人数カウントCSV出力=NO

[ゲート1]
名称=正面玄関ゲート(デモ)
略称=正面玄関
通信区分=通信する
IPアドレス=127.0.0.1
ポート番号=19004
中継ポート番号=19104

[ゲート2]
名称=通用口ゲート(デモ)
略称=通用口
通信区分=通信する
IPアドレス=127.0.0.1
ポート番号=19005
中継ポート番号=19105

[ゲート3]
名称=閲覧室ゲート(デモ)
略称=閲覧室
通信区分=通信する
IPアドレス=127.0.0.1
ポート番号=19006
中継ポート番号=19106

[EEPROM監視設定]
EEPROM復元=有効
赤外線センサー動作モード=入出用
通過時の読み取り有効時間の倍率=3
音声再生回数=1

[ランプ常時点灯設定]
ランプ常時点灯モードの自動制御=YES
ランプ常時点灯モード有効時間=08:00
ランプ常時点灯モード無効時間=17:00
INI
sed -i 's/$/\r/' "$DATA/options.ini"
# The library's title file (exported from its catalogue, CP932) and a title plug-in that knows a few more.
iconv -f UTF-8 -t CP932 "$HERE/titles.csv" > "$DATA/書名.csv"
mkdir -p "$DATA/plugin"
cp "$HERE/plugin/wardale-demo-titles" "$DATA/plugin/"
chmod +x "$DATA/plugin/wardale-demo-titles"
# With DEMO_CATALOGUE=1 the titles come from the catalogue test server through wardale-titlelookup.
LOOKUP="$(cd "$BUILD" && pwd)/tools/titlelookup/wardale-titlelookup"
CATALOGUE=0
if [ "${DEMO_CATALOGUE:-0}" = 1 ] && [ -x "$LOOKUP" ] && command -v yaz-ztest >/dev/null; then
    CATALOGUE=1
    sed -i "s|\\\\plugin\\\\wardale-demo-titles|$LOOKUP --target 127.0.0.1:19210/Default --syntax marcxml:demo --timeout 2|" \
        "$DATA/options.ini"
fi

# Tag data of this library (industry 26, library type 2, institution 123456) with a single-part item code.
library_tag() { printf '1A21E240%08X00000000' "$1"; }
# One control line to the simulated gates.
sim() {
    [ -x "$SIM" ] || return 0
    exec 3<>/dev/tcp/127.0.0.1/19090 && echo "$1" >&3 && exec 3>&-
}

pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
}
trap cleanup EXIT

if [ "$CATALOGUE" = 1 ]; then
    YAZ_ZTEST_XML_FETCH="$(cd "$HERE/.." && pwd)/tools/titlelookup/examples/records/" \
        yaz-ztest -S -l "$HERE/catalogue.log" tcp:127.0.0.1:19210 &
    pids+=($!)
fi

if [ -x "$SIM" ]; then
    "$SIM" --listen 127.0.0.1:19004 --listen 127.0.0.1:19005 --listen 127.0.0.1:19006 --config "$HERE/gatesim.conf" \
        --control 127.0.0.1:19090 \
        --log "$HERE/gatesim.log" < /dev/null > "$HERE/gatesim.out" 2>&1 &
    pids+=($!)
    sleep 1
fi

if [ -n "${DISPLAY:-}" ]; then
    "$PROGRAM" --data-dir "$DATA"
    exit 0
fi

command -v Xvfb >/dev/null || { echo "no display and no Xvfb: install xvfb (./run setup)"; exit 1; }
Xvfb :77 -screen 0 1280x900x24 -nolisten tcp > /dev/null 2>&1 &
pids+=($!)
sleep 1
DISPLAY=:77 "$PROGRAM" --data-dir "$DATA" > "$HERE/program.log" 2>&1 &
pids+=($!)
# Items carried through the first gate: titles from the title file, one unknown item and one tag of
# another library; the gate's page comes to the front with each alarm.
sleep 4
sim "tag 0 D 01C3B2A1500104E0 $(library_tag 1001) id=01"
sleep 0.4
sim "tag 0 D 02C3B2A1500104E0 $(library_tag 1002) id=01"
sleep 0.4
sim "tag 0 D 03C3B2A1500104E0 $(library_tag 777)"
sleep 0.4
sim "tag 0 D 04DDEEFF500104E0 1A2003E70000002A00000000"
sleep 1.5
[ -x "$SIM" ] && DISPLAY=:77 import -window root "$HERE/screenshot-tags.png"
# Halfway through, the second simulated gate drops its connection; the program reconnects it.
sleep $(( SECONDS_UNDER_XVFB > 12 ? SECONDS_UNDER_XVFB / 2 - 6 : 0 ))
if [ -x "$SIM" ]; then
    sim "fault 1 drop"
    sleep 0.2
    DISPLAY=:77 import -window root "$HERE/screenshot-dropped.png"
fi
# Items at the third gate whose titles only the plug-in knows.
sleep 1
sim "tag 2 D 01EEFFC0500104E0 $(library_tag 1)"
sleep 0.4
sim "tag 2 D 02EEFFC0500104E0 $(library_tag 2)"
sleep 0.4
sim "tag 2 D 03EEFFC0500104E0 $(library_tag 3)"
sleep $(( SECONDS_UNDER_XVFB > 12 ? SECONDS_UNDER_XVFB - SECONDS_UNDER_XVFB / 2 - 2 : 4 ))
DISPLAY=:77 import -window root "$HERE/screenshot.png"
echo "screenshots saved to $HERE/screenshot-tags.png and $HERE/screenshot.png"
