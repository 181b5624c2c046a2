#!/usr/bin/env python3
"""Merges translation fragments into app/assets/i18n.json.

A fragment has the catalog's shape: {"hi": {"English text": "translation", ...}, ...}.
Existing entries are replaced; the file is rewritten in one go, languages in menu order.
Usage: scripts/i18n_merge.py FRAGMENT.json [FRAGMENT.json ...]
"""
import json
import os
import sys
import tempfile

ORDER = ["hi", "mr", "bn", "te", "ta", "gu", "kn", "ml", "pa", "or", "as", "ne", "sa", "mai",
         "kok", "doi"]
CATALOG = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app", "assets", "i18n.json")


def main(paths):
    with open(CATALOG, encoding="utf-8") as f:
        catalog = json.load(f)
    for path in paths:
        with open(path, encoding="utf-8") as f:
            fragment = json.load(f)
        for lang, entries in fragment.items():
            if lang not in ORDER:
                sys.exit(f"{path}: unknown language {lang}")
            catalog.setdefault(lang, {}).update(entries)
    ordered = {lang: catalog[lang] for lang in ORDER if lang in catalog}
    fd, tmp = tempfile.mkstemp(dir=os.path.dirname(CATALOG))
    with os.fdopen(fd, "w", encoding="utf-8") as f:
        json.dump(ordered, f, ensure_ascii=False, indent=1)
        f.write("\n")
    os.replace(tmp, CATALOG)


if __name__ == "__main__":
    main(sys.argv[1:])
