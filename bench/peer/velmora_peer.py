#!/usr/bin/env python3
"""The in-process work of the clients' benchmarks written in plain Python (standard library
only), as a yardstick for the C++ figures: build and sign the item-search request, read the
40-item answer into rows (in XML, and today's in JSON with the json module), read the
64-category answer into rows. It reads the same answer files
as the C++ benchmark (bench/peer/answers/).

    velmora_peer.py             prints one line "name,microseconds" per figure (CPU time)
    velmora_peer.py --dump      prints the request URL and every row read, for comparing the
                                work with velmora_clients_bench --dump
"""

import hashlib
import json
import os
import re
import sys
import time
import timeit
import urllib.parse
import xml.etree.ElementTree as ElementTree

ANSWERS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "answers")

GATEWAY = "http://127.0.0.1:18964/router/rest"
APP_KEY = "12009127"
APP_SECRET = "sandbox-secret"
TIMESTAMP = "2010-01-26 12:29:01"
FIELDS = ("iid,title,nick,pic_url,price,click_url,commission,commission_rate,commission_num,"
          "commission_volume")

# The item search's parameters after app_key, in the order they are signed and sent, with the
# values of the benchmark's request: (name, value, kind). Kinds as in the C++ pipeline: "plain"
# keeps unreserved characters and commas, "text" and "timestamp" encode every byte.
ITEM_PARAMS = [
    ("area", "江苏,浙江,上海", "text"),
    ("cid", "16", "plain"),
    ("end_credit", "5goldencrown", "plain"),
    ("fields", FIELDS, "plain"),
    ("format", "xml", "plain"),
    ("keyword", "连衣裙", "text"),
    ("method", "taobao.taobaoke.items.get", "plain"),
    ("nick", "velmorapub", "text"),
    ("page_no", "3", "plain"),
    ("sign_method", "md5", "plain"),
    ("sort", "commissionNum_desc", "plain"),
    ("start_credit", "1heart", "plain"),
    ("timestamp", TIMESTAMP, "timestamp"),
    ("v", "2.0", "plain"),
]

_EVERY_BYTE = ["%%%02X" % byte for byte in range(256)]


def encode_every_byte(text):
    return "".join([_EVERY_BYTE[byte] for byte in text.encode("utf-8")])


def url_form(value, kind):
    if kind == "plain":
        return urllib.parse.quote(value, safe="-._~,")
    return encode_every_byte(value)


def sign_item_search():
    sign_text = [APP_SECRET, "app_key", APP_KEY]
    query = ["app_key=", urllib.parse.quote(APP_KEY, safe="-._~,"), "&"]
    for name, value, kind in ITEM_PARAMS:
        sign_text += (name, value)
        query += (name, "=", url_form(value, kind), "&")
    sign_text.append(APP_SECRET)
    digest = hashlib.md5("".join(sign_text).encode("utf-8")).hexdigest().upper()
    return GATEWAY + "?" + "".join(query) + "sign=" + digest


_TAG = re.compile(r"<[^>]*>")

ITEM_FIELDS = ("iid", "nick", "title", "price", "pic_url", "click_url", "commission",
               "commission_num", "commission_rate", "commission_volume")
ITEM_ROWS = 41
CATEGORY_FIELDS = ("cid", "name", "status", "is_parent", "parent_cid", "sort_order")
CATEGORY_ROWS = 65


def text_of(parent, name):
    return (parent.findtext(name) or "").strip()


def children(parent, name):
    element = parent.find(name)
    return [] if element is None else list(element)


def parse_items(answer):
    root = ElementTree.fromstring(answer)
    total = text_of(root, "total_results")
    rows = []
    for item in children(root, "taobaoke_items")[:ITEM_ROWS]:
        row = {name: text_of(item, name) for name in ITEM_FIELDS}
        row["title"] = _TAG.sub("", row["title"])
        row["total_results"] = total
        rows.append(row)
    return rows


# Today's item search, its rows read through the names today's configuration document gives:
# (row field, answer name), in the dump's order.
TODAY_FIELDS = (("iid", "item_id"), ("nick", "nick"), ("title", "title"),
                ("price", "zk_final_price"), ("pic_url", "pict_url"), ("click_url", "url"),
                ("commission", "commission"), ("commission_num", "commission_num"),
                ("commission_rate", "commission_rate"),
                ("commission_volume", "commission_volume"))
TODAY_EXTRA_FIELDS = (("location", "provcity"), ("seller_id", "seller_id"),
                      ("shop_title", "shop_title"))


def json_text(value):
    """A JSON value as the program reads it: numbers as written, flags as true and false."""
    if value is None:
        return ""
    if value is True or value is False:
        return "true" if value else "false"
    return value.strip()


def parse_today_items(answer):
    # Numbers are kept as the text they were written with, as the program keeps them.
    document = json.loads(answer, parse_int=str, parse_float=str)
    root = next(iter(document.values()))
    total = json_text(root.get("total_results"))
    listed = root.get("result_list") or {}
    entries = next(iter(listed.values()), []) if listed else []
    rows = []
    for item in entries[:ITEM_ROWS]:
        row = {field: json_text(item.get(name)) for field, name in
               TODAY_FIELDS + TODAY_EXTRA_FIELDS}
        row["title"] = _TAG.sub("", row["title"])
        row["total_results"] = total
        rows.append(row)
    return rows


def parse_categories(answer):
    root = ElementTree.fromstring(answer)
    return [{name: text_of(cat, name) for name in CATEGORY_FIELDS}
            for cat in children(root, "item_cats")[:CATEGORY_ROWS]]


def read_answer(name):
    with open(os.path.join(ANSWERS, name), "rb") as answer:
        return answer.read()


def cpu_microseconds(work, runs=7):
    """The median CPU time of one call over several timed rounds, in microseconds."""
    timer = timeit.Timer(work, timer=time.process_time)
    number, _ = timer.autorange()
    rounds = sorted(timer.repeat(repeat=runs, number=number))
    return rounds[len(rounds) // 2] / number * 1e6


def dump(items, today_items, categories):
    print(sign_item_search())
    for row in parse_items(items):
        print("\t".join(row[name] for name in ITEM_FIELDS + ("total_results",)))
    for row in parse_today_items(today_items):
        print("\t".join(row[name] for name in ITEM_FIELDS + ("total_results",)
                        + tuple(field for field, _ in TODAY_EXTRA_FIELDS)))
    for row in parse_categories(categories):
        print("\t".join(row[name] for name in CATEGORY_FIELDS))


def main():
    items = read_answer("items40.xml")
    today_items = read_answer("today40.json")
    categories = read_answer("categories64.xml")
    if sys.argv[1:] == ["--dump"]:
        dump(items, today_items, categories)
        return
    print("BuildAndSignItemSearchRequest,%.2f" % cpu_microseconds(sign_item_search))
    print("ParseFortyItemAnswer,%.2f" % cpu_microseconds(lambda: parse_items(items)))
    print("ParseFortyItemJsonAnswer,%.2f"
          % cpu_microseconds(lambda: parse_today_items(today_items)))
    print("ParseSixtyFourCategoryAnswer,%.2f"
          % cpu_microseconds(lambda: parse_categories(categories)))


if __name__ == "__main__":
    main()
