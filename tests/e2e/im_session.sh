#!/bin/sh
# im_session.sh FRAMEWORK FOLDER TARGET TITLE
# On a session bus of its own (started here, so that the services it starts
# have the same home), as the user who runs it: the input method
# FRAMEWORK (fcitx5 or ibus) with Mozc, then the GTK window TARGET (titled
# TITLE), which writes its text to FOLDER/target. FOLDER/ready appears once
# the input method answers. FOLDER/home is the user's home.
set -u
framework=$1 folder=$2 target=$3 title=$4
export HOME="$folder/home" XDG_CONFIG_HOME="$folder/home/.config" XDG_CACHE_HOME="$folder/home/.cache"
export XDG_DATA_HOME="$folder/home/.local/share" LANG=C.UTF-8 LC_ALL=C.UTF-8 NO_AT_BRIDGE=1
if [ -z "${BRELLIX_IM_BUS:-}" ]; then
  BRELLIX_IM_BUS=1 exec dbus-run-session -- "$0" "$@"
fi
case $framework in
  fcitx5)
    export GTK_IM_MODULE=fcitx XMODIFIERS=@im=fcitx
    fcitx5 --disable=notificationitem,classicui,kimpanel,clipboard >"$folder/im.log" 2>&1 &
    # Asked without starting it: a call to its name would have the bus start a second one.
    ready() {
      dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
        string:org.fcitx.Fcitx5 2>/dev/null | grep -q true
    } ;;
  ibus)
    export GTK_IM_MODULE=ibus XMODIFIERS=@im=ibus
    ibus-daemon --xim --panel=disable --replace >"$folder/im.log" 2>&1 &
    # Setting the engine fails until the daemon is up (and its status says
    # nothing either way): ready once the engine reads as set.
    ready() { ibus engine mozc-jp >/dev/null 2>&1; [ "$(ibus engine 2>/dev/null)" = mozc-jp ]; } ;;
  *) echo "unknown framework $framework" >&2; exit 2 ;;
esac
until ready; do sleep 0.02; done
/usr/bin/python3 "$target" "$title" "$folder/target" &
# The test's questions are answered from in here (the input methods' tools
# find their daemons only from inside): a command a line on FOLDER/ask, the
# first line of its output in FOLDER/answer.
mkfifo "$folder/ask"
: >"$folder/ready"
while :; do
  while read -r command; do
    sh -c "$command" 2>/dev/null | head -n 1 >"$folder/answer.new"
    mv "$folder/answer.new" "$folder/answer"
  done <"$folder/ask"
done
