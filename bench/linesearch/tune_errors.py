"""Characters wrong per set on the tuning part's pages, for sweeping the line
search's weights: reads every page of the given sets of a page-bench --tune
work folder again with NOKARI and counts the edit operations against the
truth (NFKC, whitespace removed), as the page benchmark does.

    tune_errors.py --nokari BIN --data DICTS --work WORK-TUNE [--jobs 4] SET...
"""
import argparse
import collections
import concurrent.futures
import difflib
import json
import os
import subprocess
import unicodedata


def folded(text):
    return "".join(unicodedata.normalize("NFKC", text).split())


def errors(truth, read):
    matcher = difflib.SequenceMatcher(None, truth, read, autojunk=False)
    return sum(max(a2 - a1, b2 - b1) for op, a1, a2, b1, b2 in matcher.get_opcodes() if op != "equal")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--nokari", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("sets", nargs="+")
    args = parser.parse_args()
    results = json.load(open(os.path.join(args.work, "results.json"), encoding="utf-8"))["results"]
    pages = [r for r in results if r["tool"] == "nokari" and r["set"] in args.sets]
    env = dict(os.environ, NOKARI_DATA_DIR=args.data, LC_ALL="C.UTF-8")

    def read(page):
        vertical = page["vertical"] in (True, "True")
        command = [args.nokari, "read", page["image"]] + (["--vertical"] if vertical else ["--direction", "horizontal"])
        out = subprocess.run(command, capture_output=True, env=env).stdout.decode("utf-8", errors="replace")
        truth = folded(page["truth"])
        return ("v" if vertical else "h") + ":" + page["set"], errors(truth, folded(out)), len(truth)

    wrong, total = collections.Counter(), collections.Counter()
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for key, e, n in pool.map(read, pages):
            wrong[key] += e
            total[key] += n
    for key in sorted(wrong):
        print(f"{key}\t{wrong[key]}\t{100 * wrong[key] / total[key]:.2f} %")
    print(f"all\t{sum(wrong.values())}")


if __name__ == "__main__":
    main()
