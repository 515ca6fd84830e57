<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>brellix::CommandLine</name>
    <message>
        <source>使い方 / usage: brellix [ｵﾌﾟｼｮﾝ / options]
Ctrl ｷｰ、Shift ｷｰ、左ﾏｳｽ ﾎﾞﾀﾝで打つﾓｰﾙｽ符号で文字を入力します。
Types into the focused application by Morse code keyed on Ctrl, Shift or the left mouse button.

</source>
        <translation>usage: brellix [options]
Types into the focused application by Morse code keyed on Ctrl, Shift or the left mouse button.

</translation>
    </message>
    <message>
        <source>不明なｵﾌﾟｼｮﾝです / unknown option: %1</source>
        <translation>unknown option: %1</translation>
    </message>
    <message>
        <source>このｵﾌﾟｼｮﾝは値を取りません / this option takes no value: %1</source>
        <translation>this option takes no value: %1</translation>
    </message>
    <message>
        <source>値がありません / missing value: %1</source>
        <translation>missing value: %1</translation>
    </message>
    <message>
        <source>不明な言語です (ja か en) / unknown language (ja or en): %1</source>
        <translation>unknown language (ja or en): %1</translation>
    </message>
    <message>
        <source>この説明を表示して終了します / show this help and exit</source>
        <translation>show this help and exit</translation>
    </message>
    <message>
        <source>ﾊﾞｰｼﾞｮﾝを表示して終了します / show the version and exit</source>
        <translation>show the version and exit</translation>
    </message>
    <message>
        <source>起動してすぐに入力を開始します / start keying at once (for autostart)</source>
        <translation>start keying at once (for autostart)</translation>
    </message>
    <message>
        <source>ﾌﾟﾗｯﾄﾌｫｰﾑを指定します (下記) / use this platform (below)</source>
        <translation>use this platform (below)</translation>
    </message>
    <message>
        <source>表示の言語を指定します (既定は ja) / show the texts in this language (en: English)</source>
        <translation>show the texts in this language (ja: Japanese, the default; en: English)</translation>
    </message>
    <message>
        <source>不明なﾌﾟﾗｯﾄﾌｫｰﾑです (x11 か wayland) / unknown platform (x11 or wayland): %1</source>
        <translation>unknown platform (x11 or wayland): %1</translation>
    </message>
    <message>
        <source>
ﾌﾟﾗｯﾄﾌｫｰﾑ / platforms:
  x11         X ｻｰﾊﾞｰでｷｰの状態を読み、XTest で入力します / X server key state, typing through XTest
  wayland     入力ﾃﾞﾊﾞｲｽ (/dev/input) でｷｰの状態を読み、仮想ｷｰﾎﾞｰﾄﾞかﾎﾟｰﾀﾙで入力します /
              key state from /dev/input, typing through a virtual keyboard or the desktop portal
このｾｯｼｮﾝでは %1 を使います / this session would use: %1
</source>
        <translation>
platforms:
  x11         X server key state, typing through XTest
  wayland     key state from /dev/input, typing through a virtual keyboard or the desktop portal
this session would use: %1
</translation>
    </message>
    <message>
        <source>ｵﾌﾟｼｮﾝが 2 回指定されています / option given more than once: %1</source>
        <translation>option given more than once: %1</translation>
    </message>
</context>
<context>
    <name>brellix::Main</name>
    <message>
        <source>二重起動を防げません（ﾛｯｸ ﾌｧｲﾙを置けるﾌｫﾙﾀﾞがありません）。
Brellix を 2 つ起動すると、文字が 2 回ずつ入力されます。</source>
        <translation>Cannot guard against a second start (there is no folder for a lock file).
Two copies of Brellix would type every character twice.</translation>
    </message>
    <message>
        <source>brellix --help で使い方を表示します / see brellix --help</source>
        <translation>see brellix --help</translation>
    </message>
    <message>
        <source>起動中の Brellix が応答しません。
a running Brellix does not answer.</source>
        <translation>a running Brellix does not answer.</translation>
    </message>
    <message>
        <source>二重起動を防げません（ﾛｯｸ ﾌｧｲﾙを作れません）。
cannot guard against a second start (no lock file can be made).</source>
        <translation>cannot guard against a second start (no lock file can be made).</translation>
    </message>
</context>
<context>
    <name>brellix::QtHelpViewer</name>
    <message>
        <source>ﾍﾙﾌﾟ</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Brellix ﾍﾙﾌﾟ</source>
        <translation>Brellix Help</translation>
    </message>
    <message>
        <source>このﾍﾙﾌﾟ ｺﾏﾝﾄﾞ (%1) には対応していません。</source>
        <translation>The help command %1 is not supported.</translation>
    </message>
    <message>
        <source>ﾍﾙﾌﾟ ﾌｧｲﾙ「%1」が見つかりません。</source>
        <translation>The help file &quot;%1&quot; cannot be found.</translation>
    </message>
    <message>
        <source>ﾍﾙﾌﾟ ﾌｧｲﾙ「%1」にﾄﾋﾟｯｸ %2 がありません。</source>
        <translation>The help file &quot;%1&quot; has no topic %2.</translation>
    </message>
</context>
<context>
    <name>brellix::QtModalBoxes</name>
    <message>
        <source>はい(&amp;Y)</source>
        <translation>&amp;Yes</translation>
    </message>
    <message>
        <source>いいえ(&amp;N)</source>
        <translation>&amp;No</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>brellix::QtNotificationIcon</name>
    <message>
        <source>ﾊﾞｰｼﾞｮﾝ情報(&amp;V)</source>
        <translation>&amp;Version</translation>
    </message>
</context>
<context>
    <name>brellix::Reason</name>
    <message>
        <source>キーを送る手段が用意されていません。</source>
        <translation>No way to send keys has been set up.</translation>
    </message>
    <message>
        <source>このデスクトップでは文字を入力できません。
%1
%2
仮想キーボードを備えたデスクトップ (sway など) か、デスクトップのﾎﾟｰﾀﾙ (xdg-desktop-portal と KDE か GNOME のもの) が必要です。</source>
        <translation>Characters cannot be typed on this desktop.
%1
%2
A desktop with a virtual keyboard (such as sway) or a desktop portal (xdg-desktop-portal with KDE&apos;s or GNOME&apos;s) is needed.</translation>
    </message>
    <message>
        <source>X サーバーに接続できません: DISPLAY が設定されていません。
cannot connect to an X server: DISPLAY is not set.</source>
        <translation>cannot connect to an X server: DISPLAY is not set.</translation>
    </message>
    <message>
        <source>X サーバーに接続できません: ディスプレイ &quot;%1&quot; を開けません。
cannot connect to an X server: cannot open display &quot;%1&quot;.</source>
        <translation>cannot connect to an X server: cannot open display &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Wayland のディスプレイ (wayland-0) に接続できません。
cannot connect to the Wayland display (WAYLAND_DISPLAY is not set).</source>
        <translation>cannot connect to the Wayland display (WAYLAND_DISPLAY is not set).</translation>
    </message>
    <message>
        <source>Wayland のディスプレイ (%1) に接続できません。
cannot connect to the Wayland display &quot;%1&quot;.</source>
        <translation>cannot connect to the Wayland display &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>%1 ﾊﾞｲﾄ目で UTF-8 が途切れています。</source>
        <translation>The UTF-8 breaks off at byte %1.</translation>
    </message>
    <message>
        <source>%1 ﾊﾞｲﾄ目が UTF-8 として正しくありません。</source>
        <translation>Byte %1 is not valid UTF-8.</translation>
    </message>
    <message>
        <source>%1 文字目の「(」が閉じていません。</source>
        <translation>The &quot;(&quot; at character %1 is not closed.</translation>
    </message>
    <message>
        <source>%1 文字目の「)」に対応する「(」がありません。</source>
        <translation>The &quot;)&quot; at character %1 has no &quot;(&quot;.</translation>
    </message>
    <message>
        <source>%1 文字目の「}」に対応する「{」がありません。</source>
        <translation>The &quot;}&quot; at character %1 has no &quot;{&quot;.</translation>
    </message>
    <message>
        <source>%1 文字目の「{」が閉じていません。</source>
        <translation>The &quot;{&quot; at character %1 is not closed.</translation>
    </message>
    <message>
        <source>%1 文字目の「{}」の中が空です。</source>
        <translation>The &quot;{}&quot; at character %1 is empty.</translation>
    </message>
    <message>
        <source>%1 文字目の繰り返し回数「%2」が正しくありません (0 から %3)。</source>
        <translation>The repeat count &quot;%2&quot; at character %1 is not valid (0 to %3).</translation>
    </message>
    <message>
        <source>%1 文字目のｷｰ名「%2」はありません。</source>
        <translation>There is no key named &quot;%2&quot; (character %1).</translation>
    </message>
    <message>
        <source>ｴﾗｰ</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>SendKeys に失敗しました。<byte value="xd"/>
String = %1<byte value="xd"/>
%2</source>
        <translation>The keys could not be sent.<byte value="xd"/>
String = %1<byte value="xd"/>
%2</translation>
    </message>
    <message>
        <source>%1和文</source>
        <translation>%1Wabun</translation>
    </message>
    <message>
        <source>入力デバイス (/dev/input) を読む権限がないため、Ctrl・Shift・左ボタンの状態を読めません。
次のどちらかを行ってから、ログインし直してください。
・利用者を input グループに加える: sudo usermod -aG input 利用者名
・使うスイッチのデバイス 1 台だけを読めるようにする: /etc/udev/rules.d/70-brellix.rules に
  SUBSYSTEM==&quot;input&quot;, KERNEL==&quot;event*&quot;, ATTRS{name}==&quot;デバイス名&quot;, TAG+=&quot;uaccess&quot;
  の 1 行を書き、スイッチを差し直す (デバイス名は /proc/bus/input/devices の Name)</source>
        <translation>There is no permission to read the input devices (/dev/input), so the state of Ctrl, Shift and the left button cannot be read.
Do one of these, then log in again:
- add the user to the input group: sudo usermod -aG input USER
- let the one device of your switch be read: write the line
  SUBSYSTEM==&quot;input&quot;, KERNEL==&quot;event*&quot;, ATTRS{name}==&quot;DEVICE NAME&quot;, TAG+=&quot;uaccess&quot;
  in /etc/udev/rules.d/70-brellix.rules and plug the switch in again (the device name is the Name in /proc/bus/input/devices)</translation>
    </message>
    <message>
        <source>キーボードやマウスの入力デバイスが /dev/input に見つからないため、Ctrl・Shift・左ボタンの状態を読めません。</source>
        <translation>No keyboard or mouse input device was found in /dev/input, so the state of Ctrl, Shift and the left button cannot be read.</translation>
    </message>
    <message>
        <source>%1 の入力デバイスを開けないため、Ctrl・Shift・左ボタンの状態を読めません。%2</source>
        <translation>The input devices of %1 cannot be opened, so the state of Ctrl, Shift and the left button cannot be read.%2</translation>
    </message>
    <message>
        <source>ﾌｫﾙﾀﾞに書き込む権限がありません。
%1</source>
        <translation>There is no permission to write in the folder.
%1</translation>
    </message>
    <message>
        <source>ﾌｫﾙﾀﾞは読み取り専用です。
%1</source>
        <translation>The folder is read-only.
%1</translation>
    </message>
    <message>
        <source>ﾃﾞｨｽｸの空きが足りません。
%1</source>
        <translation>The disk is full.
%1</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙが大きすぎます。
%1</source>
        <translation>The file is too large.
%1</translation>
    </message>
    <message>
        <source>ｼﾝﾎﾞﾘｯｸ ﾘﾝｸが循環しています。
%1</source>
        <translation>The symbolic links form a loop.
%1</translation>
    </message>
    <message>
        <source>ﾌｫﾙﾀﾞが見つかりません。
%1</source>
        <translation>The folder cannot be found.
%1</translation>
    </message>
    <message>
        <source>同じ名前のﾌｫﾙﾀﾞがあります。
%1</source>
        <translation>There is a folder of the same name.
%1</translation>
    </message>
    <message>
        <source>ﾃﾞｨｽｸの読み書きに失敗しました。
%1</source>
        <translation>The disk could not be read or written.
%1</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙを書き込めませんでした（%1）。
%2</source>
        <translation>The file could not be written (%1).
%2</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙを読み込めません。
%1</source>
        <translation>The file cannot be read.
%1</translation>
    </message>
    <message>
        <source>同じ名前でﾌｧｲﾙ以外のものがあります。
%1</source>
        <translation>Something that is not a file has the same name.
%1</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙは書き込み禁止になっています。
%1</source>
        <translation>The file is write-protected.
%1</translation>
    </message>
    <message>
        <source>Shift や Ctrl などの修飾キーが押されたままのため、続きを入力できません。キーを離してから入力し直してください: %1</source>
        <translation>A modifier key such as Shift or Ctrl is held down, so the rest cannot be typed. Release the key and key again: %1</translation>
    </message>
    <message>
        <source>このキーは入力できません: %1</source>
        <translation>This key cannot be typed: %1</translation>
    </message>
    <message>
        <source>デスクトップ (Wayland コンポジター) のキー配列を読めないため、入力できる文字を確かめられません。</source>
        <translation>The desktop&apos;s (Wayland compositor&apos;s) keymap cannot be read, so the characters that can be typed cannot be checked.</translation>
    </message>
    <message>
        <source>デスクトップのﾎﾟｰﾀﾙ (org.freedesktop.portal.RemoteDesktop) に接続できないため、キーを送れません。</source>
        <translation>Cannot connect to the desktop portal (org.freedesktop.portal.RemoteDesktop), so no keys can be sent.</translation>
    </message>
    <message>
        <source>デスクトップのﾎﾟｰﾀﾙがキーを受け付けません: %1</source>
        <translation>The desktop portal does not accept the key: %1</translation>
    </message>
    <message>
        <source>デスクトップのﾎﾟｰﾀﾙが応答しないため、キーを送れません。</source>
        <translation>The desktop portal does not answer, so no keys can be sent.</translation>
    </message>
    <message>
        <source>キー入力の許可が得られなかったため、キーを送れません。もう一度「入力開始」を選び、デスクトップの確認で許可してください。</source>
        <translation>Keyboard input was not allowed, so no keys can be sent. Choose &quot;Start Keying&quot; again and allow it when the desktop asks.</translation>
    </message>
    <message>
        <source>デスクトップのﾎﾟｰﾀﾙがキー入力のｾｯｼｮﾝを始められないため、キーを送れません。</source>
        <translation>The desktop portal cannot start a keyboard session, so no keys can be sent.</translation>
    </message>
    <message>
        <source>デスクトップのキー配列にない文字のため、ﾎﾟｰﾀﾙでは入力できません: %1</source>
        <translation>The character is not on the desktop&apos;s keymap, so the portal cannot type it: %1</translation>
    </message>
    <message>
        <source>デスクトップがキーボードの入力を許可しなかったため、キーを送れません。</source>
        <translation>The desktop did not allow keyboard input, so no keys can be sent.</translation>
    </message>
    <message>
        <source>Wayland コンポジターとの接続が切れたため、キーを送れません。</source>
        <translation>The connection to the Wayland compositor was lost, so no keys can be sent.</translation>
    </message>
    <message>
        <source>Wayland コンポジターが応答しないため、キーを送れません (送ったキーの一部が後から届くことがあります)。</source>
        <translation>The Wayland compositor does not answer, so no keys can be sent (some keys already sent may still arrive).</translation>
    </message>
    <message>
        <source>送る文字のキー配列を作れません。</source>
        <translation>No keymap can be made for the characters to send.</translation>
    </message>
    <message>
        <source>キー配列をコンポジターに渡せません。</source>
        <translation>The keymap cannot be handed to the compositor.</translation>
    </message>
    <message>
        <source>Wayland のディスプレイ (%1) に接続できません。</source>
        <translation>Cannot connect to the Wayland display (%1).</translation>
    </message>
    <message>
        <source>キー配列の仕組み (xkbcommon) を使えません。</source>
        <translation>The keymap library (xkbcommon) cannot be used.</translation>
    </message>
    <message>
        <source>この Wayland コンポジターは仮想キーボード (zwp_virtual_keyboard_manager_v1) を提供していないため、キーを送れません。</source>
        <translation>This Wayland compositor offers no virtual keyboard (zwp_virtual_keyboard_manager_v1), so no keys can be sent.</translation>
    </message>
    <message>
        <source>Wayland のシート (wl_seat) がないため、キーを送れません。</source>
        <translation>There is no Wayland seat (wl_seat), so no keys can be sent.</translation>
    </message>
    <message>
        <source>Wayland コンポジターが仮想キーボードを作らせないため、キーを送れません。</source>
        <translation>The Wayland compositor refuses a virtual keyboard, so no keys can be sent.</translation>
    </message>
    <message>
        <source>X サーバーに XTest 拡張がないため、キーを送れません。</source>
        <translation>The X server has no XTest extension, so no keys can be sent.</translation>
    </message>
    <message>
        <source>X サーバーに XKB 拡張がないため、キー配列を読めません。</source>
        <translation>The X server has no XKB extension, so the keymap cannot be read.</translation>
    </message>
    <message>
        <source>配列にない文字を空きキーコードに割り当てられません: %1</source>
        <translation>A character not on the layout cannot be put on a spare keycode: %1</translation>
    </message>
    <message>
        <source>X サーバーがキーの送信を拒みました: %1</source>
        <translation>The X server refused the keys: %1</translation>
    </message>
    <message>
        <source>X サーバーからキー配列を読めません。</source>
        <translation>The keymap cannot be read from the X server.</translation>
    </message>
    <message>
        <source>配列にない文字を送るための空きキーコードがありません。</source>
        <translation>There is no spare keycode for sending characters that are not on the layout.</translation>
    </message>
    <message>
        <source>X サーバーに接続できません: DISPLAY が設定されていません。</source>
        <translation>Cannot connect to an X server: DISPLAY is not set.</translation>
    </message>
    <message>
        <source>X サーバーに接続できません: ディスプレイ &quot;%1&quot; を開けません。</source>
        <translation>Cannot connect to an X server: cannot open display &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>文字列に正しくない文字が含まれています。</source>
        <translation>The text holds a character that is not valid.</translation>
    </message>
    <message>
        <source>保存できない文字「%1」が含まれています。</source>
        <translation>The text holds a character that cannot be stored: &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>文字列が長すぎます（保存できるのは半角255文字、全角127文字までです）。</source>
        <translation>The text is too long (up to 255 single-byte or 127 double-byte characters can be stored).</translation>
    </message>
    <message>
        <source>起動したときに読み込めなかったﾌｧｲﾙなので、中のｶｽﾀﾑｺｰﾄﾞを失わないようにそのままにします。
ﾌｧｲﾙを読み込めるようにしてから、Brellix を起動し直してください。
%1</source>
        <translation>The file could not be read at start, so it is left as it is, to keep the custom codes in it.
Make the file readable, then start Brellix again.
%1</translation>
    </message>
    <message>
        <source>ｶｽﾀﾑｺｰﾄﾞの表が壊れています（ｺｰﾄﾞとﾃｷｽﾄの数が違います）。</source>
        <translation>The custom code table is broken (the numbers of codes and texts differ).</translation>
    </message>
    <message>
        <source>ｶｽﾀﾑｺｰﾄﾞが多すぎます（保存できるのは32767個までです）。</source>
        <translation>There are too many custom codes (up to 32767 can be stored).</translation>
    </message>
    <message>
        <source>番号 : %1 のｺｰﾄﾞ : %2</source>
        <translation>Number %1, code: %2</translation>
    </message>
    <message>
        <source>番号 : %1 のﾃｷｽﾄ : %2</source>
        <translation>Number %1, text: %2</translation>
    </message>
    <message>
        <source>ｶｽﾀﾑｺｰﾄﾞを保存できませんでした。
%1</source>
        <translation>The custom codes could not be saved.
%1</translation>
    </message>
    <message>
        <source>ｶｽﾀﾑｺｰﾄﾞのﾌｧｲﾙを削除できませんでした。
%1</source>
        <translation>The custom code file could not be deleted.
%1</translation>
    </message>
    <message>
        <source>起動したときに読み込めなかったﾌｧｲﾙなので、中の設定を失わないようにそのままにします。
ﾌｧｲﾙを直すか削除してから、Brellix を起動し直してください。
%1</source>
        <translation>The file could not be read at start, so it is left as it is, to keep the settings in it.
Mend or delete the file, then start Brellix again.
%1</translation>
    </message>
    <message>
        <source>設定を保存できませんでした。
%1</source>
        <translation>The settings could not be saved.
%1</translation>
    </message>
    <message>
        <source>設定ﾌｧｲﾙを読み込めません。</source>
        <translation>The settings file cannot be read.</translation>
    </message>
    <message>
        <source>デスクトップのﾎﾟｰﾀﾙ (org.freedesktop.portal.RemoteDesktop) に接続できないため、キーを送れません。
%1</source>
        <translation>Cannot connect to the desktop portal (org.freedesktop.portal.RemoteDesktop), so no keys can be sent.
%1</translation>
    </message>
    <message>
        <source>設定を保存できませんでした（%1）。
%2
設定はどれも変わっていません。ﾌｧｲﾙも前のままです。</source>
        <translation>The settings could not be saved (%1).
%2
Nothing was changed: the settings and their files are as they were.</translation>
    </message>
    <message>
        <source>設定を一部しか保存できませんでした（%1）。
%2
%3 には新しい設定を保存しました。%1 の設定は前のままです。</source>
        <translation>Only part of the settings could be saved (%1).
%2
The new settings were saved in %3; the settings in %1 are as they were.</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙが読み込めなくなっているので、中の設定を失わないようにそのままにします。
ﾌｧｲﾙを直すか削除してから、もう一度保存してください。
%1</source>
        <translation>The file can no longer be read, so it is left as it is, to lose none of the settings in it.
Mend or remove the file, then save again.
%1</translation>
    </message>
    <message>
        <source>音を鳴らす準備ができませんでした。</source>
        <translation>Could not get ready to play sound.</translation>
    </message>
    <message>
        <source>サウンドサーバーに接続できません (%1)。</source>
        <translation>Cannot connect to the sound server (%1).</translation>
    </message>
    <message>
        <source>サウンドサーバーが応答しません。</source>
        <translation>The sound server does not answer.</translation>
    </message>
    <message>
        <source>音の出力を開けません (%1)。</source>
        <translation>Cannot open the sound output (%1).</translation>
    </message>
    <message>
        <source>Windows がキーの入力を受け付けませんでした。</source>
        <translation>Windows did not accept the keys.</translation>
    </message>
    <message>
        <source>管理者として実行中のｱﾌﾟﾘｹｰｼｮﾝには入力できません。Brellix も管理者として実行してください。</source>
        <translation>Cannot type into an application that runs as administrator. Run Brellix as administrator too.</translation>
    </message>
    <message>
        <source>キー配列にない文字は修飾キーと一緒に入力できません: %1</source>
        <translation>A character that is not on the keyboard layout cannot be typed with a modifier key: %1</translation>
    </message>
    <message>
        <source>音</source>
        <translation>Sound</translation>
    </message>
    <message>
        <source>音を出せません。音なしで入力を続けます。<byte value="xd"/>
%1</source>
        <translation>Sound cannot be played. Keying goes on without sound.<byte value="xd"/>
%1</translation>
    </message>
    <message>
        <source>音を出す装置がありません。</source>
        <translation>There is no sound output device.</translation>
    </message>
    <message>
        <source>%1 行目 %2: 同じ設定が前の行にあるので、この行は使いません（%3 のまま）。</source>
        <translation>Line %1, %2: an earlier line gives the same setting, so this line is not used (%3 stays).</translation>
    </message>
    <message>
        <source>%1 行目 %2: この値は使えないので、%3 として動きます。</source>
        <translation>Line %1, %2: this value cannot be used, so Brellix runs with %3.</translation>
    </message>
    <message>
        <source>%1 を読み込めないので、中の設定はどれも使わずに既定の値で動きます。ﾌｧｲﾙはそのままにします。
ﾌｧｲﾙを直すか削除してから、Brellix を起動し直してください。</source>
        <translation>%1 cannot be read, so none of its settings are used and Brellix runs with the defaults. The file is left as it is.
Mend or delete the file, then start Brellix again.</translation>
    </message>
    <message>
        <source>ほかに %1 行あります。</source>
        <translation>And %1 more lines.</translation>
    </message>
    <message>
        <source>%1 の次の行は使いません。行はそのまま残します。直すか、ｵﾌﾟｼｮﾝの「入力方式」で選び直してください。
%2</source>
        <translation>These lines of %1 are not used. They are left as they are: mend them, or choose again in the options&apos; &quot;Keying Mode&quot;.
%2</translation>
    </message>
</context>
<context>
    <name>brellix::frmAddCode</name>
    <message>
        <source>ｶｽﾀﾑ符号の設定</source>
        <translation>Custom Codes</translation>
    </message>
    <message>
        <source>追加できません</source>
        <translation>Cannot Add</translation>
    </message>
    <message>
        <source>符号が長すぎます。</source>
        <translation>The code is too long.</translation>
    </message>
    <message>
        <source>指定したｺｰﾄﾞはすでに使用されています。<byte value="xd"/>
番号 : %1   ﾃｷｽﾄ : 「%2」</source>
        <translation>This code is already in use.<byte value="xd"/>
Number : %1   Text : &quot;%2&quot;</translation>
    </message>
    <message>
        <source>このﾃｷｽﾄはｶｽﾀﾑ符号のﾌｧｲﾙに保存できません。<byte value="xd"/>
%1</source>
        <translation>This text cannot be stored in the custom code file.<byte value="xd"/>
%1</translation>
    </message>
    <message>
        <source>ﾃｷｽﾄのｷｰの書き方が正しくありません。<byte value="xd"/>
%1</source>
        <translation>The keys in this text are not written correctly.<byte value="xd"/>
%1</translation>
    </message>
    <message>
        <source>検索</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>検索するﾃｷｽﾄまたはｺｰﾄﾞを指定してください。<byte value="xd"/>
ｺｰﾄﾞを指定する際は、「.」(ﾋﾟﾘｵﾄﾞ) と 「-」(ﾊｲﾌﾝ) で指定してください。</source>
        <translation>Type the text or the code to search for.<byte value="xd"/>
Write a code with &quot;.&quot; (full stop) and &quot;-&quot; (hyphen).</translation>
    </message>
    <message>
        <source>ﾘｽﾄには何も追加されていません。</source>
        <translation>The list is empty.</translation>
    </message>
    <message>
        <source>ﾘｽﾄの終わりまで検索しました。<byte value="xd"/>
もう一度ﾘｽﾄの最初から検索しますか？</source>
        <translation>The search reached the end of the list.<byte value="xd"/>
Search again from the top of the list?</translation>
    </message>
    <message>
        <source>指定されたｺｰﾄﾞまたはﾃｷｽﾄが見つかりません。</source>
        <translation>The code or text cannot be found.</translation>
    </message>
    <message>
        <source>追加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>符号</source>
        <translation>Code</translation>
    </message>
    <message>
        <source>CL</source>
        <translation>CL</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>文字</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>削除(&amp;R)</source>
        <translation>&amp;Remove</translation>
    </message>
    <message>
        <source>検索(&amp;F)</source>
        <translation>&amp;Find</translation>
    </message>
    <message>
        <source>右ｸﾘｯｸすると続けて検索できます。</source>
        <translation>Right-click to search again.</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>ﾍﾙﾌﾟ(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
</context>
<context>
    <name>brellix::frmKeying</name>
    <message>
        <source>入力方式</source>
        <translation>Keying Mode</translation>
    </message>
    <message>
        <source>長さで打つ(&amp;L)</source>
        <translation>By press &amp;length</translation>
    </message>
    <message>
        <source>2 つのｽｲｯﾁ(&amp;2)</source>
        <translation>T&amp;wo switches</translation>
    </message>
    <message>
        <source>ﾊﾟﾄﾞﾙ（ｲｱﾝﾋﾞｯｸ A）(&amp;I)</source>
        <translation>Paddle (&amp;iambic A)</translation>
    </message>
    <message>
        <source>ﾊﾟﾄﾞﾙ（ｲｱﾝﾋﾞｯｸ B）(&amp;B)</source>
        <translation>Paddle (iambic &amp;B)</translation>
    </message>
    <message>
        <source>ｸﾘｯｸ</source>
        <translation>Click</translation>
    </message>
    <message>
        <source>Ctrl</source>
        <translation>Ctrl</translation>
    </message>
    <message>
        <source>Shift</source>
        <translation>Shift</translation>
    </message>
    <message>
        <source>左 Ctrl</source>
        <translation>Left Ctrl</translation>
    </message>
    <message>
        <source>右 Ctrl</source>
        <translation>Right Ctrl</translation>
    </message>
    <message>
        <source>左 Shift</source>
        <translation>Left Shift</translation>
    </message>
    <message>
        <source>右 Shift</source>
        <translation>Right Shift</translation>
    </message>
    <message>
        <source>なし</source>
        <translation>None</translation>
    </message>
    <message>
        <source>打ち方</source>
        <translation>How you key</translation>
    </message>
    <message>
        <source>ﾂｰと間隔を自動で合わせる(&amp;A)</source>
        <translation>&amp;Adapt dash and gaps to me</translation>
    </message>
    <message>
        <source>ｽｲｯﾁ</source>
        <translation>Switches</translation>
    </message>
    <message>
        <source>ﾄﾝ（･）のｽｲｯﾁ(&amp;T)</source>
        <translation>Do&amp;t (･) switch</translation>
    </message>
    <message>
        <source>文字を終えるｽｲｯﾁ(&amp;E)</source>
        <translation>&amp;End-of-letter switch</translation>
    </message>
    <message>
        <source>ﾊﾟﾄﾞﾙの速さ(&amp;S)</source>
        <translation>Paddle &amp;speed</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ(&amp;N)</source>
        <translation>Ca&amp;ncel</translation>
    </message>
    <message>
        <source>この打ち方では、ﾄﾝとﾂｰのｽｲｯﾁを両方選んでください。</source>
        <translation>This way of keying needs both a dot switch and a dash switch.</translation>
    </message>
    <message>
        <source>ﾄﾝのｽｲｯﾁ</source>
        <translation>the dot switch</translation>
    </message>
    <message>
        <source>ﾂｰのｽｲｯﾁ</source>
        <translation>the dash switch</translation>
    </message>
    <message>
        <source>文字を終えるｽｲｯﾁ</source>
        <translation>the end-of-letter switch</translation>
    </message>
    <message>
        <source>%1と%2に同じｷｰは使えません（%3 と %4）。別々のｷｰを選んでください。</source>
        <translation>The keys of %1 and %2 overlap (%3 and %4). Choose a different key for each.</translation>
    </message>
    <message>
        <source>ﾂｰ（-）のｽｲｯﾁ(&amp;D)</source>
        <translation>&amp;Dash (-) switch</translation>
    </message>
    <message>
        <source>文字を終えるｽｲｯﾁに %1 を選ぶと、文字を打つｷｰがなくなります。別のｷｰを選んでください。</source>
        <translation>With %1 as the end-of-letter switch, no key is left to key letters. Choose another key.</translation>
    </message>
</context>
<context>
    <name>brellix::frmMorse</name>
    <message>
        <source>Brellix 和文</source>
        <translation>Brellix Wabun</translation>
    </message>
    <message>
        <source>ﾓｰﾙｽ符号で文字を入力するﾂｰﾙ</source>
        <translation>A tool to type text in Morse code</translation>
    </message>
    <message>
        <source>ﾀｽｸﾊﾞｰに入れる(&amp;I)</source>
        <translation>Move &amp;into Tray</translation>
    </message>
    <message>
        <source>ｳｨﾝﾄﾞｳを表示(&amp;W)</source>
        <translation>Show &amp;Window</translation>
    </message>
    <message>
        <source>wendix.hlp</source>
        <translation>wendix.en.hlp</translation>
    </message>
    <message>
        <source>通知領域が見つかりません。<byte value="xd"/>
ｳｨﾝﾄﾞｳはﾀｽｸﾊﾞｰに入れずに、表示したままにします。</source>
        <translation>No notification area was found.<byte value="xd"/>
The window stays shown instead of going into the tray.</translation>
    </message>
    <message>
        <source>ﾒﾆｭｰ(&amp;M)</source>
        <translation>&amp;Menu</translation>
    </message>
    <message>
        <source>入力開始(&amp;S)</source>
        <translation>&amp;Start Keying</translation>
    </message>
    <message>
        <source>入力終了(&amp;S)</source>
        <translation>&amp;Stop Keying</translation>
    </message>
    <message>
        <source>ｵﾌﾟｼｮﾝ(&amp;O)</source>
        <translation>&amp;Options</translation>
    </message>
    <message>
        <source>ｶｽﾀﾑ符号の設定(&amp;A)</source>
        <translation>&amp;Custom Codes</translation>
    </message>
    <message>
        <source>終了(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>ﾍﾙﾌﾟ(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>ﾓｰﾙｽ符号一覧(&amp;L)</source>
        <translation>Morse Code &amp;List</translation>
    </message>
    <message>
        <source>ﾊﾞｰｼﾞｮﾝ情報(&amp;V)</source>
        <translation>&amp;Version</translation>
    </message>
    <message>
        <source>入力した文字: %1</source>
        <translation>Typed: %1</translation>
    </message>
    <message>
        <source>入力方式のｽｲｯﾁがこのままでは働きません。ｵﾌﾟｼｮﾝの「入力方式」で選び直してください。
%1</source>
        <translation>The keying mode&apos;s switches cannot work as they are. Choose them again in the options&apos; &quot;Keying Mode&quot;.
%1</translation>
    </message>
</context>
<context>
    <name>brellix::frmOption</name>
    <message>
        <source>ｵﾌﾟｼｮﾝ</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>ｸﾘｯｸ(&amp;C)</source>
        <translation>&amp;Click</translation>
    </message>
    <message>
        <source>C&amp;trl ｷｰ</source>
        <translation>C&amp;trl</translation>
    </message>
    <message>
        <source>&amp;Shift ｷｰ</source>
        <translation>&amp;Shift</translation>
    </message>
    <message>
        <source>使用しない</source>
        <translation>Not used</translation>
    </message>
    <message>
        <source>間隔</source>
        <translation>Timing</translation>
    </message>
    <message>
        <source>&quot;ﾂｰ&quot; の長さ(&amp;L)</source>
        <translation>Dash &amp;length</translation>
    </message>
    <message>
        <source>ﾐﾘ秒</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>文字と文字の間の長さ(&amp;I)</source>
        <translation>&amp;Inter-character gap</translation>
    </message>
    <message>
        <source>ﾃｽﾄ</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>ﾃｽﾄ開始</source>
        <translation>Start Test</translation>
    </message>
    <message>
        <source>ﾃｽﾄ終了</source>
        <translation>End Test</translation>
    </message>
    <message>
        <source>ここで間隔をﾃｽﾄできます。</source>
        <translation>Try the timing here.</translation>
    </message>
    <message>
        <source>その他</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>ｳｪｲﾄ(&amp;W)</source>
        <translation>&amp;Wait</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ(&amp;N)</source>
        <translation>Ca&amp;ncel</translation>
    </message>
    <message>
        <source>既定値に戻す</source>
        <translation>Defaults</translation>
    </message>
    <message>
        <source>ﾍﾙﾌﾟ(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>入力</source>
        <comment>the frame of the key sources</comment>
        <translation>Input</translation>
    </message>
    <message>
        <source>入力</source>
        <comment>the role of keying characters</comment>
        <translation>Text</translation>
    </message>
    <message>
        <source>拡張</source>
        <comment>the role of keying control codes</comment>
        <translation>Ext.</translation>
    </message>
    <message>
        <source>音と表示(&amp;F)</source>
        <translation>&amp;Feedback</translation>
    </message>
    <message>
        <source>入力方式(&amp;K)</source>
        <translation>&amp;Keying Mode</translation>
    </message>
</context>
<context>
    <name>brellix::frmSound</name>
    <message>
        <source>音と表示</source>
        <translation>Feedback</translation>
    </message>
    <message>
        <source>押している間、音を鳴らす(&amp;S)</source>
        <translation>&amp;Sidetone while a key is down</translation>
    </message>
    <message>
        <source>符号の終わりに音を鳴らす(&amp;L)</source>
        <translation>A sound at the end of each &amp;letter</translation>
    </message>
    <message>
        <source>入力した文字をﾋﾝﾄに表示する(&amp;T)</source>
        <translation>Show what was &amp;typed in the tooltip</translation>
    </message>
    <message>
        <source>試聴(&amp;E)</source>
        <translation>T&amp;est</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ(&amp;N)</source>
        <translation>Ca&amp;ncel</translation>
    </message>
    <message>
        <source>高さ(&amp;P)</source>
        <translation>&amp;Pitch</translation>
    </message>
    <message>
        <source>音量(&amp;V)</source>
        <translation>&amp;Volume</translation>
    </message>
</context>
</TS>
