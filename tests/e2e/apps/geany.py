"""The end-to-end cases in Geany, an editor with a terminal panel (VTE): its editor is no
terminal, its panel is."""

import os
import sys
import time

sys.dont_write_bytecode = True
import appcases  # noqa: E402
from appcases import Failure, expect  # noqa: E402

CONFIG = """[geany]
pref_main_load_session=false
auto_complete_symbols=false
autocomplete_doc_words=false
[VTE]
load_vte=true
"""


class Geany(appcases.Editor):
    name = "Geany"
    tools = ["geany"]

    def command(self):
        config = os.path.join(self.session.tmp, "geany")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "geany.conf"), "w") as f:
            f.write(CONFIG)
        return ["geany", "--new-instance", "--no-session", "-c", config]


@appcases.case("en_US.UTF-8")
def terminal_panel_stays_straight(s, app):
    out = os.path.join(s.tmp, "panel.out")
    s.key("F4")  # Geany's key for its terminal panel
    time.sleep(1.0)
    s.type(f"echo \"Hello\" 'World' > {out}", delay=appcases.TYPIST)
    s.key("Return")
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and not os.path.exists(out):
        time.sleep(0.1)
    if not os.path.exists(out):
        raise Failure("the terminal panel ran nothing")
    time.sleep(0.2)
    with open(out, encoding="utf-8", errors="replace") as f:
        expect(f.read(), "Hello World\n", "the shell's output (the quotes stayed straight)")


EXPECTED_FAILURES = {
    "english_sentence": appcases.KEYMAP,
}

if __name__ == "__main__":
    sys.exit(appcases.main(Geany, EXPECTED_FAILURES))
