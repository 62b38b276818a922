"""The end-to-end cases in GNOME Text Editor, a GTK 4 editor that announces no focus when it
opens: Tavelle runs first and has to find the focused field itself."""

import sys

sys.dont_write_bytecode = True
import appcases  # noqa: E402


class TextEditor(appcases.Editor):
    name = "GNOME Text Editor"
    tools = ["gnome-text-editor"]

    def command(self):
        return ["gnome-text-editor", "--standalone", "--ignore-session"]

    def environment(self):
        env = dict(self.session.env)
        # GTK 4's GL renderer is software-emulated under Xvfb and slow to answer.
        env["GSK_RENDERER"] = "cairo"
        return env


EXPECTED_FAILURES = {
    "english_sentence": appcases.KEYMAP,
}

if __name__ == "__main__":
    sys.exit(appcases.main(TextEditor, EXPECTED_FAILURES))
