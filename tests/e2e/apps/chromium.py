"""The end-to-end cases in Chromium: a text area of a local page, in a fresh profile."""

import os
import sys
import urllib.parse

sys.dont_write_bytecode = True
import appcases  # noqa: E402

PAGE = ("<!doctype html><title>Tavelle</title><textarea autofocus "
        "style='width:95vw;height:90vh'></textarea>")

class Chromium(appcases.Editor):
    name = "Chromium"
    tools = ["chromium"]
    announces_focus = True

    def command(self):
        args = ["chromium"]
        if os.geteuid() == 0:
            args.append("--no-sandbox")  # the sandbox refuses to run as root
        profile = os.path.join(self.session.tmp, "chromium")
        return args + ["--no-first-run", "--disable-background-networking",
                       "--disable-component-update", "--disable-sync", "--disable-gpu",
                       "--password-store=basic", "--force-renderer-accessibility",
                       f"--user-data-dir={profile}",
                       "--app=data:text/html," + urllib.parse.quote(PAGE)]

    def focus_field(self):
        self.click_middle()


EXPECTED_FAILURES = {
}

if __name__ == "__main__":
    sys.exit(appcases.main(Chromium, EXPECTED_FAILURES))
