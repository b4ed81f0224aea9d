#!/usr/bin/python3
# A Qt text edit (QPlainTextEdit) that prints what it receives, for the tests of keys arriving
# in real programs. Arguments: the Qt major version (5 or 6) and the window title.
# Lines on standard output: "ready" once the field has the keyboard focus, after each change
# "value <the field's whole text as UTF-8 bytes in hex>", and "keydown <X keysym in hex>" and
# "keyup <X keysym in hex>" for each key event.
import sys

if sys.argv[1] == "5":
    from PyQt5.QtWidgets import QApplication, QPlainTextEdit
else:
    from PyQt6.QtWidgets import QApplication, QPlainTextEdit


def say(line):
    print(line, flush=True)


class Field(QPlainTextEdit):
    def focusInEvent(self, event):
        super().focusInEvent(event)
        say("ready")

    def keyPressEvent(self, event):
        say("keydown %x" % event.nativeVirtualKey())
        super().keyPressEvent(event)

    def keyReleaseEvent(self, event):
        say("keyup %x" % event.nativeVirtualKey())
        super().keyReleaseEvent(event)


app = QApplication(sys.argv[:1])
field = Field()
field.setWindowTitle(sys.argv[2])
field.resize(320, 80)
field.textChanged.connect(lambda: say("value " + field.toPlainText().encode().hex()))
field.show()
field.setFocus()
sys.exit(app.exec() if hasattr(app, "exec") else app.exec_())
