#!/usr/bin/python3
"""The program's items in the desktop's Secret Service (its Keychain on this platform), read as
a test reads them. Secret values never leave this process.

  keychain.py count            prints how many of the program's items there are
  keychain.py absent FILE...   prints the files in which a secret value of those items (or any
                               long string inside a JSON one) occurs, as JSON; [] when none
  keychain.py store            stores an item where the program keeps its saved sign-in, with a
                               value that is no session
"""

import json
import sys

import gi

gi.require_version("Secret", "1")
from gi.repository import Secret  # noqa: E402

SCHEMA = "com.orvane.desktop.Secret"


def items():
    service = Secret.Service.get_sync(Secret.ServiceFlags.LOAD_COLLECTIONS, None)
    found = service.search_sync(None, {"xdg:schema": SCHEMA},
                                Secret.SearchFlags.ALL | Secret.SearchFlags.UNLOCK |
                                Secret.SearchFlags.LOAD_SECRETS, None)
    return found


def store():
    schema = Secret.Schema.new(SCHEMA, Secret.SchemaFlags.DONT_MATCH_NAME,
                               {"service": Secret.SchemaAttributeType.STRING,
                                "account": Secret.SchemaAttributeType.STRING})
    attributes = {"service": "com.orvane.desktop", "account": "supabase-session"}
    Secret.password_store_sync(schema, attributes, Secret.COLLECTION_DEFAULT, "orvane session",
                               "not a session", None)


def strings_of(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, dict):
        for inner in value.values():
            yield from strings_of(inner)
    elif isinstance(value, list):
        for inner in value:
            yield from strings_of(inner)


def secret_values(item):
    text = item.get_secret().get_text()
    values = {text}
    try:
        values.update(strings_of(json.loads(text)))
    except ValueError:
        pass
    # Short fields (a token type, an expiry) say nothing; tokens and keys are long.
    return {value for value in values if len(value) >= 16}


def main(argv):
    if len(argv) >= 2 and argv[1] == "count":
        print(len(items()))
        return 0
    if len(argv) >= 2 and argv[1] == "store":
        store()
        return 0
    if len(argv) >= 2 and argv[1] == "absent":
        values = set().union(*(secret_values(item) for item in items()))
        if not values:
            sys.exit("keychain: no secret to look for")
        holding = []
        for name in argv[2:]:
            with open(name, encoding="utf-8", errors="replace") as file:
                text = file.read()
            if any(value in text for value in values):
                holding.append(name)
        print(json.dumps(holding))
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
