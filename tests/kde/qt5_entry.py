#!/usr/bin/python3
# A Qt 5 line edit that prints what it holds when Return is pressed, then quits: the Qt 5
# client of the KWin session test (the Qt 6 one is tests/ibus/qt_entry). Usage: qt5_entry.py TITLE
import sys

from PyQt5.QtWidgets import QApplication, QLineEdit

app = QApplication(sys.argv)
edit = QLineEdit()
edit.setWindowTitle(sys.argv[1] if len(sys.argv) > 1 else "qt5_entry")


def returned():
    sys.stdout.write(edit.text())
    sys.stdout.flush()
    app.quit()


edit.returnPressed.connect(returned)
edit.show()
sys.exit(app.exec_())
