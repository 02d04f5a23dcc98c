"""Prints the accessible tree of every application on the session's AT-SPI bus as JSON: one list of
nodes in document order, each with its depth, role, name, description, whether it is showing, its
child count, the names of the labels it is labelled by and, where it has one, its numeric value. Run with the system's Python, which has the
GObject bindings for AT-SPI."""
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def walk(node, depth, out):
    try:
        states = node.get_state_set()
        entry = {
            "depth": depth,
            "role": node.get_role_name(),
            "name": node.get_name() or "",
            "description": node.get_description() or "",
            "showing": states.contains(Atspi.StateType.SHOWING),
            "children": node.get_child_count(),
        }
        labels = []
        for relation in node.get_relation_set() or []:
            if relation.get_relation_type() == Atspi.RelationType.LABELLED_BY:
                for t in range(relation.get_n_targets()):
                    labels.append(relation.get_target(t).get_name() or "")
        if labels:
            entry["labelled_by"] = labels
        value = node.get_value_iface() if hasattr(node, "get_value_iface") else None
        if value is not None:
            entry["value"] = value.get_current_value()
    except Exception:  # an object that went away while being read
        return
    out.append(entry)
    for i in range(entry["children"]):
        child = node.get_child_at_index(i)
        if child is not None:
            walk(child, depth + 1, out)


def main():
    desktop = Atspi.get_desktop(0)
    out = []
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None:
            walk(app, 0, out)
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
