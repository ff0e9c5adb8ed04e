<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en">
<context>
    <name>Pendara</name>
    <message>
        <source>m, the multiplier of θ in x = cos(mθ): type a number or use the keypad</source>
        <translation>m：x = cos(mθ) の θ に掛ける数。数を入力するか、下のキーで入れます</translation>
    </message>
    <message>
        <source>n, the multiplier of θ in y = sin(nθ): type a number or use the keypad</source>
        <translation>n：y = sin(nθ) の θ に掛ける数。数を入力するか、下のキーで入れます</translation>
    </message>
    <message>
        <source>Precision: the step of θ between two points, from 最高 (0.005°, the finest) to 最低 (0.5°)</source>
        <translation>精度：点と点の間で θ が進む幅。最高（0.005°、最も細かい）から最低（0.5°）まで</translation>
    </message>
    <message>
        <source>Draw: opens the drawing board and traces the figure for m and n (Enter)</source>
        <translation>絵画：描画ボードを開き、m と n の図形を描きます（Enter）</translation>
    </message>
    <message>
        <source>Exit: closes the program</source>
        <translation>終了：プログラムを終わります</translation>
    </message>
    <message>
        <source>About: shows the program's version</source>
        <translation>バージョン情報：プログラムのバージョンを表示します</translation>
    </message>
    <message>
        <source>Puts e (2.718282) into the entry box last used</source>
        <translation>最後に使った入力欄に e（2.718282）を入れます</translation>
    </message>
    <message>
        <source>Puts the square root of 2 (1.414214) into the entry box last used</source>
        <translation>最後に使った入力欄に 2 の平方根（1.414214）を入れます</translation>
    </message>
    <message>
        <source>Puts the square root of 3 (1.732051) into the entry box last used</source>
        <translation>最後に使った入力欄に 3 の平方根（1.732051）を入れます</translation>
    </message>
    <message>
        <source>Puts the square root of 5 (2.236068) into the entry box last used</source>
        <translation>最後に使った入力欄に 5 の平方根（2.236068）を入れます</translation>
    </message>
    <message>
        <source>Puts the square root of π (1.772454) into the entry box last used</source>
        <translation>最後に使った入力欄に π の平方根（1.772454）を入れます</translation>
    </message>
    <message>
        <source>Puts π (3.141593) into the entry box last used</source>
        <translation>最後に使った入力欄に π（3.141593）を入れます</translation>
    </message>
    <message>
        <source>Puts 2π (6.283185) into the entry box last used</source>
        <translation>最後に使った入力欄に 2π（6.283185）を入れます</translation>
    </message>
    <message>
        <source>Puts the golden ratio (1.618034) into the entry box last used</source>
        <translation>最後に使った入力欄に黄金比（1.618034）を入れます</translation>
    </message>
    <message>
        <source>Divides the number in the entry box last used by 10</source>
        <translation>最後に使った入力欄の数を 10 で割ります</translation>
    </message>
    <message>
        <source>Multiplies the number in the entry box last used by 10</source>
        <translation>最後に使った入力欄の数を 10 倍します</translation>
    </message>
    <message>
        <source>Squares the number in the entry box last used</source>
        <translation>最後に使った入力欄の数を二乗します</translation>
    </message>
    <message>
        <source>Takes the square root of the number in the entry box last used (1 for a negative number)</source>
        <translation>最後に使った入力欄の数の平方根を求めます（負の数では 1）</translation>
    </message>
    <message>
        <source>Clear: sets the entry box last used to 1</source>
        <translation>クリア：最後に使った入力欄を 1 にします</translation>
    </message>
    <message>
        <source>Pause: stops the drawing; pressed again (再開) it resumes where it stopped</source>
        <translation>一時停止：描画を止めます。もう一度押すと（再開）止めたところから続けます</translation>
    </message>
    <message>
        <source>Print: stops the drawing and opens the print preview</source>
        <translation>印刷：描画を止めて、印刷の確認画面を開きます</translation>
    </message>
    <message>
        <source>Close: closes the board and goes back to the main window</source>
        <translation>閉じる：描画ボードを閉じて、メイン画面に戻ります</translation>
    </message>
    <message>
        <source>Lissajous figure</source>
        <translation>リサージュ図形</translation>
    </message>
    <message>
        <source>The figure traced so far on its grid, with the two guide circles whose turning radius lines give its x and y</source>
        <translation>これまでに描いた図形と方眼。回る半径の線が x と y を決める二つの円もあります</translation>
    </message>
    <message>
        <source>Print preview</source>
        <translation>印刷の確認</translation>
    </message>
    <message>
        <source>The figure drawn so far, as it is printed</source>
        <translation>これまでに描いた図形。このとおりに印刷されます</translation>
    </message>
    <message>
        <source>Print: prints the figure on the default printer</source>
        <translation>印刷：図形を既定のプリンタで印刷します</translation>
    </message>
    <message>
        <source>Print quality: chooses the printer's quality for the printouts</source>
        <translation>画質設定：印刷に使うプリンタの画質を選びます</translation>
    </message>
    <message>
        <source>Close: closes the preview and goes back to the paused board</source>
        <translation>閉じる：確認画面を閉じて、止まった描画ボードに戻ります</translation>
    </message>
    <message>
        <source>Draft quality</source>
        <translation>簡易印刷の画質</translation>
    </message>
    <message>
        <source>Low quality</source>
        <translation>低品位の画質</translation>
    </message>
    <message>
        <source>Medium quality</source>
        <translation>中品位の画質</translation>
    </message>
    <message>
        <source>High quality</source>
        <translation>高品位の画質</translation>
    </message>
    <message>
        <source>OK: prints from now on at the quality chosen, and closes</source>
        <translation>OK：これからの印刷を選んだ画質にして、閉じます</translation>
    </message>
    <message>
        <source>Cancel: closes and keeps the printer's quality</source>
        <translation>キャンセル：プリンタの画質を変えずに閉じます</translation>
    </message>
    <message>
        <source>Program icon</source>
        <translation>プログラムのアイコン</translation>
    </message>
    <message>
        <source>Closes this window (Enter or Esc)</source>
        <translation>この画面を閉じます（Enter か Esc）</translation>
    </message>
    <message>
        <source>The figure traced, wiped and traced anew in the black square</source>
        <translation>黒い四角の中で描いては消し、また描く図形</translation>
    </message>
    <message>
        <source>m, the multiplier of θ in x = cos(mθ); 0 or no number becomes 1</source>
        <translation>m：x = cos(mθ) の θ に掛ける数。0 や数でないものは 1 になります</translation>
    </message>
    <message>
        <source>n, the multiplier of θ in y = sin(nθ); 0 or no number becomes 1</source>
        <translation>n：y = sin(nθ) の θ に掛ける数。0 や数でないものは 1 になります</translation>
    </message>
    <message>
        <source>Vertical speed of the bouncing square: how far it moves each tick</source>
        <translation>はね返る四角の縦方向の早さ：一回に動く幅</translation>
    </message>
    <message>
        <source>Horizontal speed of the bouncing square: how far it moves each tick</source>
        <translation>はね返る四角の横方向の早さ：一回に動く幅</translation>
    </message>
    <message>
        <source>The background keeps its colour</source>
        <translation>背景色は変わりません</translation>
    </message>
    <message>
        <source>The background's colour changes slowly</source>
        <translation>背景色がゆっくり変わります</translation>
    </message>
    <message>
        <source>The background's colour changes at a medium pace</source>
        <translation>背景色が普通の早さで変わります</translation>
    </message>
    <message>
        <source>The background's colour changes fast</source>
        <translation>背景色が早く変わります</translation>
    </message>
    <message>
        <source>OK: saves the settings and closes (Enter)</source>
        <translation>OK：設定を保存して閉じます（Enter）</translation>
    </message>
    <message>
        <source>Cancel: closes without saving</source>
        <translation>キャンセル：保存せずに閉じます</translation>
    </message>
    <message>
        <source>Preview: runs the saver with these values until a key, a click or a move of the mouse</source>
        <translation>プレビュー：この値でスクリーンセーバーを動かします。キー、クリック、マウスの移動で終わります</translation>
    </message>
</context>
</TS>
