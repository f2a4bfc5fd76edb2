#!/usr/bin/env python3
"""Writes the replies the speed measurements serve, under <root>/<path>@<query>.

Order-like and group-like pages with realistic field values (names, free texts with
escapes and non-ASCII letters, nullable fields, time stamps, nested assignments), plus the
single records `unit get` and `user get` fetch. Deterministic: the same files every run.
"""
import json
import os
import random
import sys

root = sys.argv[1]
rng = random.Random(14)

FIRST = ["Anna", "Jörg", "Marta", "Luis", "Chloé", "Piotr", "Aiko", "Sven", "Noor", "Kemal"]
LAST = ["Berger", "Schäfer", "Nowak", "García", "Dubois", "Tanaka", "Lindqvist", "Öztürk"]
WORDS = ["weld", "seam", "inspection", "torque", "check", "line", "assembly", "gearbox", "pump",
         "housing", "calibration", "valve", "station", "batch", "repair", "frame", "paint", "QA"]
STATES = ["in-edit", "not-started", "in-progress", "paused", "problem", "done", "cancelled"]


def words(n):
    return " ".join(rng.choice(WORDS) for _ in range(n))


def stamp(i):
    return "2025-%02d-%02dT%02d:%02d:%02d.%03dZ" % (1 + i % 12, 1 + i % 28, i % 24, i % 60, (i * 7) % 60, i % 1000)


def user():
    return rng.choice(FIRST).lower() + "." + rng.choice(LAST).lower()


def order(i):
    assignments = [{
        "id": i * 10 + k, "position": k, "quantity": rng.randint(1, 20),
        "subAssigneeId": rng.choice([None, rng.randint(1, 500)]),
        "subAssigneeUserName": rng.choice([None, user()]),
        "baseInstructionId": rng.randint(1, 3000), "instructionId": rng.randint(1, 9000),
        "useLatestInstruction": rng.random() < 0.5,
    } for k in range(rng.randint(0, 3))]
    return {
        "id": i + 1,
        "templateId": rng.choice([None, rng.randint(1, 400)]),
        "customOrderId": rng.choice([None, "PO-%06d" % rng.randint(0, 999999)]),
        "name": "%s %s #%d" % (words(2).capitalize(), rng.choice(["A & B", "<L4>", "Süd", "Nord"]), i),
        "description": words(rng.randint(3, 12)) + ("\nsecond line \"quoted\"" if i % 7 == 0 else ""),
        "comments": words(rng.randint(0, 6)),
        "priority": rng.randint(0, 3),
        "state": rng.choice(STATES),
        "startDate": rng.choice([None, stamp(i)]),
        "dueDate": rng.choice([None, stamp(i + 3)]),
        "assigneeId": rng.choice([None, rng.randint(1, 500)]),
        "assigneeUserName": rng.choice([None, user()]),
        "canBeTakenOver": rng.random() < 0.3,
        "orderInstructionAssignments": assignments,
        "progressIds": [rng.randint(1, 10**6) for _ in range(rng.randint(0, 4))],
        "createdAt": stamp(i),
        "createdBy": rng.randint(1, 500),
        "createdByUserName": user(),
        "updatedAt": stamp(i + 1),
        "updatedBy": rng.choice([None, rng.randint(1, 500)]),
        "updatedByUserName": rng.choice([None, user()]),
        "archived": False,
        "automaticCompletion": rng.random() < 0.2,
        "classifierEntries": [],
    }


def group(i):
    return {
        "id": i + 1,
        "name": "%s team %d" % (words(2).capitalize(), i),
        "description": words(rng.randint(2, 10)),
        "createdAt": stamp(i),
        "createdBy": rng.choice([None, rng.randint(1, 500)]),
        "createdByUserName": rng.choice([None, user()]),
        "updatedAt": stamp(i + 2),
        "updatedBy": rng.choice([None, rng.randint(1, 500)]),
        "updatedByUserName": rng.choice([None, user()]),
        "numOfUser": rng.randint(0, 300),
        "archived": rng.random() < 0.1,
    }


def write(path, query, doc):
    name = os.path.join(root, path + "@" + query)
    os.makedirs(os.path.dirname(name), exist_ok=True)
    with open(name, "w", encoding="utf-8") as f:
        json.dump(doc, f, ensure_ascii=False, separators=(",", ":"))
    return name


def page(make, n, index=0, size=None, offset=0):
    return {"pageIndex": index, "pageSize": size or n, "items": [make(offset + k) for k in range(n)]}


for n in (200, 10000, 100000):
    o = write("api/order", "archived=exclude&pageIndex=0&pageSize=%d" % n, page(order, n))
    g = write("api/groups", "pageIndex=0&pageSize=%d" % n, page(group, n))
    # The same replies as plain files, for the tools that read a file.
    os.link(o, os.path.join(root, "orders-%d.json" % n))
    os.link(g, os.path.join(root, "groups-%d.json" % n))

# Fetch-all over 5 pages: four full pages of 200 and a last one of 57.
for index in range(5):
    count = 200 if index < 4 else 57
    write("api/order", "archived=exclude&pageIndex=%d&pageSize=200" % index,
          page(order, count, index, 200, index * 200))

write("api/unit/7", "", {"id": 7, "name": "Kilogram", "type": "mass"})
write("api/user/5", "", {
    "id": 5, "username": "anna.berger", "firstName": "Anna", "lastName": "Berger",
    "email": "anna.berger@example.com", "language": "de", "enabled": True,
    "createdAt": stamp(5), "createdBy": 1, "createdByUserName": "admin",
    "updatedAt": stamp(6), "updatedBy": 1, "updatedByUserName": "admin",
    "roles": [{"id": r, "name": "role %d" % r, "description": words(12),
               "permissions": [{"id": p, "name": "permission." + words(1)} for p in range(6)]}
              for r in range(4)],
    "groups": [group(g) for g in range(5)],
})

# Fetch-all of 20,000 orders: 100 full pages of 200 and the empty page that ends the list.
for index in range(101):
    count = 200 if index < 100 else 0
    write("api/order", "archived=include&pageIndex=%d&pageSize=200" % index,
          page(order, count, index, 200, index * 200))
