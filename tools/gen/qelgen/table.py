"""The generators' tables: one row per file, columns separated by "|", "#" comments."""


def read_table(path, columns):
    """Rows of the table at `path` as dicts keyed by `columns`; a row of another width stops."""
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            cols = [c.strip() for c in line.split("|")]
            if len(cols) != len(columns):
                raise SystemExit("%s: bad row: %s" % (path, line))
            rows.append(dict(zip(columns, cols)))
    return rows
