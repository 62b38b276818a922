"""The end-to-end cases in Firefox ESR: a text area of a local page, in a fresh profile; a
search box (<input type=search>) of another page; and a rich-text field (contenteditable, as in
web mail) that text is pasted into."""

import os
import sys

sys.dont_write_bytecode = True
import appcases  # noqa: E402
from chromium import PAGE  # noqa: E402
from harness import expect  # noqa: E402

SEARCH_PAGE = ("<!doctype html><title>Tavelle</title><input type=search autofocus "
               "style='width:95vw;height:90vh;font-size:24px'>")

PREFERENCES = {
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.aboutwelcome.enabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "app.update.auto": False,
    "browser.sessionstore.resume_from_crash": False,
    "browser.safebrowsing.update.enabled": False,
    "network.captive-portal-service.enabled": False,
    "extensions.update.enabled": False,
}


class Firefox(appcases.Editor):
    name = "Firefox"
    settle_seconds = 4.0
    tools = ["firefox-esr"]
    announces_focus = True
    page = PAGE

    def command(self):
        profile = os.path.join(self.session.tmp, "firefox")
        os.makedirs(profile, exist_ok=True)
        with open(os.path.join(profile, "user.js"), "w") as f:
            for key, value in PREFERENCES.items():
                text = ("true" if value else "false") if isinstance(value, bool) else f'"{value}"'
                f.write(f'user_pref("{key}", {text});\n')
        # A local file: Firefox opens no data: address as a page of its own.
        page = os.path.join(self.session.tmp, "page.html")
        with open(page, "w") as f:
            f.write(self.page)
        return ["firefox-esr", "--no-remote", "--new-instance", "--profile", profile,
                "file://" + page]

    def environment(self):
        env = dict(self.session.env)
        env["GNOME_ACCESSIBILITY"] = "1"
        env["MOZ_CRASHREPORTER_DISABLE"] = "1"
        return env

    def focus_field(self):
        self.click_middle()


class FirefoxSearch(Firefox):
    page = SEARCH_PAGE


class FirefoxRichText(Firefox):
    page = appcases.RICH_TEXT_PAGE


def search_box(s, app):
    # Search syntax stays straight: the quotes of an exact phrase, an apostrophe.
    s.type('Er sagte "genaue Wortfolge" und \'so\'', delay=appcases.TYPIST)
    expect(app.read(), 'Er sagte "genaue Wortfolge" und \'so\'', "a search box")


search_box.lang = "de_DE.UTF-8"
search_box.layout = None
search_box.editor_class = FirefoxSearch

EXPECTED_FAILURES = {
}

if __name__ == "__main__":
    sys.exit(appcases.main(Firefox, EXPECTED_FAILURES, {
        "search_box": search_box,
        "pasted_into_rich_text": appcases.rich_text_case(FirefoxRichText)}))
