"""The end-to-end cases in FeatherPad, a Qt 5 editor; one of them with FeatherPad started
before the accessibility bus was switched on, as on a desktop where Tavelle asked for it."""

import sys

sys.dont_write_bytecode = True
import appcases  # noqa: E402


class FeatherPad(appcases.Editor):
    name = "FeatherPad"
    tools = ["featherpad"]
    maps_capitals = True

    def command(self):
        return ["featherpad", "--standalone"]


def field_text_read_started_before_the_bus(s, app):
    appcases.field_text_read(s, app)


field_text_read_started_before_the_bus.lang = appcases.field_text_read.lang
field_text_read_started_before_the_bus.layout = None
field_text_read_started_before_the_bus.before_bus = True

EXPECTED_FAILURES = {
}

if __name__ == "__main__":
    sys.exit(appcases.main(FeatherPad, EXPECTED_FAILURES,
                           {"field_text_read_started_before_the_bus":
                            field_text_read_started_before_the_bus}))
