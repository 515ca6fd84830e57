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
        <translation>Custom Codes (&amp;A)</translation>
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
        <translation>C&amp;trl key</translation>
    </message>
    <message>
        <source>&amp;Shift ｷｰ</source>
        <translation>&amp;Shift key</translation>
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
        <source>ﾂｰと間隔を自動で合わせる(&amp;A)</source>
        <translation>&amp;Adapt dash and gaps to me</translation>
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
        <translation>Extra</translation>
    </message>
</context>
</TS>
