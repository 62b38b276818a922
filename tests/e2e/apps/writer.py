"""The end-to-end cases in LibreOffice Writer (its GTK 3 front end), in a fresh profile with
its own quote and capital autocorrection off, so that what arrives is Tavelle's."""

import os
import sys

sys.dont_write_bytecode = True
import appcases  # noqa: E402

SETTINGS = [
    ("/org.openoffice.Office.Common/Misc", "ShowTipOfTheDay", "false"),
    ("/org.openoffice.Office.Common/Misc", "FirstRun", "false"),
    ("/org.openoffice.Office.Common/AutoCorrect", "ReplaceDoubleQuote", "false"),
    ("/org.openoffice.Office.Common/AutoCorrect", "ReplaceSingleQuote", "false"),
    ("/org.openoffice.Office.Common/AutoCorrect", "CapitalAtStartSentence", "false"),
    ("/org.openoffice.Office.Common/AutoCorrect", "TwoCapitalsAtStart", "false"),
    ("/org.openoffice.Office.Writer/AutoFunction/Completion", "Enable", "false"),
]


class Writer(appcases.Editor):
    name = "LibreOffice Writer"
    settle_seconds = 4.0
    tools = ["libreoffice"]
    window_name = "LibreOffice Writer"
    start_seconds = 60

    def command(self):
        profile = os.path.join(self.session.tmp, "libreoffice")
        os.makedirs(os.path.join(profile, "user"), exist_ok=True)
        items = "".join(f'<item oor:path="{path}"><prop oor:name="{name}" oor:op="fuse">'
                        f"<value>{value}</value></prop></item>\n"
                        for path, name, value in SETTINGS)
        with open(os.path.join(profile, "user", "registrymodifications.xcu"), "w") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n<oor:items '
                    'xmlns:oor="http://openoffice.org/2001/registry" '
                    'xmlns:xs="http://www.w3.org/2001/XMLSchema" '
                    'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">\n'
                    + items + "</oor:items>\n")
        return ["libreoffice", "--writer", "--norestore", "--nologo",
                f"-env:UserInstallation=file://{profile}"]

    def environment(self):
        env = dict(self.session.env)
        env["SAL_USE_VCLPLUGIN"] = "gtk3"
        return env


EXPECTED_FAILURES = {
}

if __name__ == "__main__":
    sys.exit(appcases.main(Writer, EXPECTED_FAILURES))
