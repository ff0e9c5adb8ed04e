#!/usr/bin/python3
"""Every window of both programs as a screen reader reads it through AT-SPI.

    accessibility_tree.py FIGURE_PROGRAM SAVER_PROGRAM LANGUAGE

Opens each window (the main window, the board, the print confirmation, the
print quality dialog, the about box; the settings dialog and the saver's
window) on the X display in DISPLAY, reads its accessible tree from the
AT-SPI bus of the session and holds it against TREE below: each control's role and the name it is read by.
Also: no two controls of a window share a name (a label and the control it
names mean the same), every button, entry box and list has its hint as its
description, in English or, with LANGUAGE ja, in Japanese, the
colour-speed button that is down is checked, and a focus move is announced.
Run under dbus-run-session with the AT-SPI bus launched (accessibility_test.sh).
"""
import os
import re
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

# (window, control, role, name): the role AT-SPI gives, and the name a
# screen reader reads for it (its labelled-by label's where it has one);
# "English | Japanese" for a name of the program's own, in each language.
# Qt 6.4 gives an entry box the role "text" (single line, editable); a
# combo box's own name on Linux is its value, its label names it.
TREE = [
    ("Form1", "Form1", "frame", "リサージュ曲線"),
    ("Form1", "Label3", "label", "X = Cos mθ\nY = Sin nθ"),
    ("Form1", "Command1", "push button", "絵画"),
    ("Form1", "Label1", "label", "m="),
    ("Form1", "Label2", "label", "n="),
    ("Form1", "Label4", "label", "精度"),
    ("Form1", "Combo1", "combo box", "精度"),
    ("Form1", "Command2", "push button", "終了"),
    ("Form1", "Command3", "push button", "バージョン情報"),
    ("Form1", "Text(0)", "text", "m="),
    ("Form1", "Text(1)", "text", "n="),
    ("Form1", "Suuchi(0)", "push button", "e"),
    ("Form1", "Suuchi(1)", "push button", "√2"),
    ("Form1", "Suuchi(2)", "push button", "√3"),
    ("Form1", "Suuchi(3)", "push button", "√5"),
    ("Form1", "Suuchi(4)", "push button", "√π"),
    ("Form1", "Suuchi(5)", "push button", "π"),
    ("Form1", "Suuchi(6)", "push button", "2π"),
    ("Form1", "Suuchi(7)", "push button", "黄金比"),
    ("Form1", "Suuchi(8)", "push button", "10分の1"),
    ("Form1", "Suuchi(9)", "push button", "10倍"),
    ("Form1", "Suuchi(10)", "push button", "二乗"),
    ("Form1", "Suuchi(11)", "push button", "平方根"),
    ("Form1", "Suuchi(12)", "push button", "クリア"),
    ("Board", "Board", "frame", "X = Cos  5θ     Y = Sin  6θ…"),
    ("Board", "Command1", "push button", "一時停止"),
    ("Board", "Command2", "push button", "印刷"),
    ("Board", "Command3", "push button", "閉じる"),
    ("Board", "drawing", "image", "Lissajous figure | リサージュ図形"),
    ("Insatu", "Insatu", "frame", "確認"),
    ("Insatu", "Picture1", "image", "Print preview | 印刷の確認"),
    ("Insatu", "Label1", "label", "X = Cos  5θ"),
    ("Insatu", "Label2", "label", "Y = Sin  6θ"),
    ("Insatu", "Command1", "push button", "印刷"),
    ("Insatu", "Command3", "push button", "画質設定"),
    ("Insatu", "Command2", "push button", "閉じる"),
    ("Gasitu", "Gasitu", "frame", "画質設定"),
    ("Gasitu", "Label1", "label", "プリンタの画質 ："),
    ("Gasitu", "Option1(1)", "radio button", "簡易印刷"),
    ("Gasitu", "Option1(2)", "radio button", "低品位"),
    ("Gasitu", "Option1(3)", "radio button", "中品位"),
    ("Gasitu", "Option1(4)", "radio button", "高品位"),
    ("Gasitu", "Command1", "push button", "OK"),
    ("Gasitu", "Command2", "push button", "キャンセル"),
    ("frmAbout", "frmAbout", "frame", "ﾊﾞｰｼﾞｮﾝ情報"),
    ("frmAbout", "picIcon", "image", "Program icon | プログラムのアイコン"),
    ("frmAbout", "lblVersion", "label", "ﾊﾞｰｼﾞｮﾝ…"),
    ("frmAbout", "lblTitle", "label", "Pendara'"),
    ("frmAbout", "cmdOK", "push button", "OK"),
    ("Form2", "Form2", "frame", "設定画面"),
    ("Form2", "Frame1", "panel", "リサージュ図形設定"),
    ("Form2", "Label1", "label", "X = Cos mθ\nY = Sin nθ"),
    ("Form2", "Label2", "label", "m="),
    ("Form2", "Text1", "text", "m="),
    ("Form2", "Label3", "label", "n="),
    ("Form2", "Text2", "text", "n="),
    ("Form2", "Label4", "label", "精度"),
    ("Form2", "Combo1", "combo box", "精度"),
    ("Form2", "Frame2", "panel", "バウンドのスピード設定"),
    ("Form2", "Label5", "label", "縦方向の早さ"),
    ("Form2", "Text3", "text", "縦方向の早さ"),
    ("Form2", "Label6", "label", "横方向の早さ"),
    ("Form2", "Text4", "text", "横方向の早さ"),
    ("Form2", "Frame3", "panel", "背景色の変化のスピード設定"),
    ("Form2", "SPD(0)", "radio button", "変化なし"),
    ("Form2", "SPD(1)", "radio button", "遅い"),
    ("Form2", "SPD(2)", "radio button", "普通"),
    ("Form2", "SPD(3)", "radio button", "早い"),
    ("Form2", "Command1", "push button", "OK"),
    ("Form2", "Command2", "push button", "キャンセル"),
    ("Form2", "Command3", "push button", "プレビュー"),
    ("Saver", "Saver", "frame", "Form1"),
    ("Saver", "Picture1", "image", "Lissajous figure | リサージュ図形"),
]
# The controls that carry a hint.
HINTED = {"push button", "radio button", "text", "combo box"}

failures = 0
LANGUAGE = "en"


def fail(message):
    global failures
    failures += 1
    print(f"FAIL: {message}")


def matches(expected, name):
    """A name of the table ending in … stands for every name it begins."""
    if " | " in expected:
        expected = expected.split(" | ")[LANGUAGE == "ja"]
    return name.startswith(expected[:-1]) if expected.endswith("…") else name == expected


def wait_for(seconds, find):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = find()
        if found:
            return found
        time.sleep(0.2)
    return None


def application(pid):
    """The program's accessible application: under the GTK platform theme
    GTK registers an empty one of the same name beside Qt's."""
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == pid and app.childCount > 0:
                return app
        except GLib.Error:
            continue
    return None


def window(pid, key):
    rows = [r for r in TREE if r[0] == key and r[1] == key]
    title = rows[0][3]

    def find():
        app = application(pid)
        if not app:
            return None
        for i in range(app.childCount):
            w = app.getChildAtIndex(i)
            if w is not None and matches(title, w.name) and w.getState().contains(pyatspi.STATE_SHOWING):
                return w
        return None

    return wait_for(20, find)


def spoken_name(a):
    """A control's own name, or its label's (a frame that holds it labels
    it too, as its group)."""
    for relation in a.getRelationSet():
        if relation.getRelationType() != pyatspi.RELATION_LABELLED_BY:
            continue
        for i in range(relation.getNTargets()):
            if relation.getTarget(i).getRoleName() == "label":
                return relation.getTarget(i).name
    return a.name


def controls(w):
    """The window's accessibles under it, a combo box's own list left out."""
    out = []
    for i in range(w.childCount):
        c = w.getChildAtIndex(i)
        out.append(c)
        if c.getRoleName() != "combo box":
            out.extend(controls(c))
    return out


def check_window(pid, key, language):
    w = window(pid, key)
    if not w:
        fail(f"{key}: no window")
        return None
    expected = [r for r in TREE if r[0] == key and r[1] != key]
    if w.getRoleName() != "frame":
        fail(f"{key}: the window's role is {w.getRoleName()!r}")
    before = failures
    found = controls(w)
    unmatched = list(found)
    for _, control, role, name in expected:
        hit = next((a for a in unmatched if a.getRoleName() == role and matches(name, spoken_name(a))), None)
        if hit is None:
            fail(f"{key}.{control}: no {role} named {name!r}")
            continue
        unmatched.remove(hit)
        if role == "text" and hit.name != spoken_name(hit):
            fail(f"{key}.{control}: named {hit.name!r}, its label says {spoken_name(hit)!r}")
        if role in HINTED:
            check_hint(f"{key}.{control}", hit.description, language)
    for a in unmatched:
        fail(f"{key}: {a.getRoleName()} {spoken_name(a)!r} is not in the table")
    names = [spoken_name(a) for a in found if a.getRoleName() != "label"]
    for name in set(names):
        if names.count(name) > 1:
            fail(f"{key}: {names.count(name)} controls named {name!r}")
    if failures == before:
        print(f"ok: {key}, {len(found)} controls")
    return w


def check_hint(where, description, language):
    japanese = re.search("[\u3040-\u30ff]", description or "")
    if not description:
        fail(f"{where}: no hint")
    elif language == "ja" and not japanese:
        fail(f"{where}: hint not in Japanese: {description!r}")
    elif language != "ja" and not re.match("[A-Za-z]", description):
        fail(f"{where}: hint not in English: {description!r}")


def find(w, role, name):
    return next((a for a in controls(w) if a.getRoleName() == role and spoken_name(a) == name), None)


def click(w, role, name):
    """A click of the pointer at the control's middle (a modal window that
    the click opens would hold an AT-SPI action's answer until it closes)."""
    a = find(w, role, name)
    box = a.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2),
                    "click", "1"], check=True)


def focused_on_tab(w, count):
    """The controls that announce the focus as Tab moves it `count` times."""
    announced = []
    loop = GLib.MainLoop()

    def listener(event):
        if event.detail1 == 1:
            announced.append(spoken_name(event.source))
            if len(announced) >= count:
                loop.quit()

    pyatspi.Registry.registerEventListener(listener, "object:state-changed:focused")
    GLib.timeout_add(300, lambda: subprocess.run(["xdotool", "key", "--delay", "150"] + ["Tab"] * count) and False)
    GLib.timeout_add(15000, loop.quit)
    loop.run()
    pyatspi.Registry.deregisterEventListener(listener, "object:state-changed:focused")
    return announced


def figure_program(program, language):
    process = subprocess.Popen([program])
    try:
        main = check_window(process.pid, "Form1", language)
        if not main:
            return
        entry = find(main, "text", "m=")
        if not (entry and entry.getState().contains(pyatspi.STATE_FOCUSED)):
            fail("Form1: the m box does not hold the focus at the start")
        announced = focused_on_tab(main, 2)
        if announced != ["n=", "精度"]:
            fail(f"Form1: two Tabs announced {announced}, not the n box and the precision list")
        click(main, "push button", "絵画")
        board = check_window(process.pid, "Board", language)
        if not board:
            return
        click(board, "push button", "印刷")
        insatu = check_window(process.pid, "Insatu", language)
        if not insatu:
            return
        click(insatu, "push button", "画質設定")
        gasitu = check_window(process.pid, "Gasitu", language)
        if gasitu:
            click(gasitu, "push button", "キャンセル")
        click(insatu, "push button", "閉じる")
        click(board, "push button", "閉じる")
        time.sleep(0.5)
        click(main, "push button", "バージョン情報")
        about = check_window(process.pid, "frmAbout", language)
        if about:
            click(about, "push button", "OK")
    finally:
        process.kill()
        process.wait()


def saver_program(program, language):
    process = subprocess.Popen([program, "/C"])
    try:
        dialog = check_window(process.pid, "Form2", language)
        if not dialog:
            return
        down = [spoken_name(a) for a in controls(dialog)
                if a.getRoleName() == "radio button" and a.getState().contains(pyatspi.STATE_CHECKED)]
        if down != ["普通"]:
            fail(f"Form2: the colour-speed buttons checked are {down}, not 普通 alone")
    finally:
        process.kill()
        process.wait()
    process = subprocess.Popen([program, "/S"])
    try:
        check_window(process.pid, "Saver", language)
    finally:
        process.kill()
        process.wait()


def main():
    global LANGUAGE
    figure, saver, language = sys.argv[1:4]
    LANGUAGE = language
    figure_program(figure, language)
    saver_program(saver, language)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
