#!/usr/bin/python3
"""Stores the program's session item in the desktop's Secret Service, as the program stores it
after a sign-in; the item's text comes on standard input. Runs on the system's Python (gi).

  keychain_item.py < session.json
"""

import sys

import gi

gi.require_version("Secret", "1")
from gi.repository import Secret  # noqa: E402

SCHEMA = Secret.Schema.new("com.orvane.desktop.Secret", Secret.SchemaFlags.DONT_MATCH_NAME,
                           {"service": Secret.SchemaAttributeType.STRING,
                            "account": Secret.SchemaAttributeType.STRING})

Secret.password_store_sync(SCHEMA, {"service": "com.orvane.desktop", "account": "supabase-session"},
                           Secret.COLLECTION_DEFAULT, "orvane session", sys.stdin.read(), None)
