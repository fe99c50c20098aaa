#!/usr/bin/env python3
"""The page benchmark: draws the pages, reads each with nokari and with
Tesseract (one process per page, one thread each, JOBS pages at a time),
scores both the same way and prints the tables. scripts/page-bench.sh
builds what it needs and calls this.

    run.py --nokari BIN --data DICTS --text TEST.txt [--part test|tune] --work DIR [--jobs N] [--quick]
           [--direction auto]

With --part tune the text is the corpus's tuning part and the PDF pages
(whose text is test text) are left out.

Writes DIR/pages/ (the images and their truths), DIR/results.json (every
reading with its scores), DIR/report.md (the tables) and DIR/cer.png.
"""
import argparse
import concurrent.futures
import json
import multiprocessing
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page_sets  # noqa: E402
import readers  # noqa: E402
import report  # noqa: E402
import scoring  # noqa: E402


def score(page, tool, text, cpu, status):
    truth, read = scoring.plain(page.truth), scoring.plain(text)
    spaced_truth, spaced_read = scoring.latin_spaced(page.truth), scoring.latin_spaced(text)
    return dict(page.as_dict(), tool=tool, read=text, status=status, cpu=cpu, truthChars=len(truth),
                errors=scoring.errors(truth, read),
                spacedChars=len(spaced_truth), spacedErrors=scoring.errors(spaced_truth, spaced_read),
                bagErrors=scoring.bag_errors(truth, read), confusions=scoring.confusions(truth, read))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--nokari", required=True, help="the nokari command to measure")
    parser.add_argument("--data", required=True, help="the dictionaries nokari reads with (NOKARI_DATA_DIR)")
    parser.add_argument("--text", required=True, help="the corpus's part the pages are set from")
    parser.add_argument("--part", choices=["test", "tune"], default="test",
                        help="which part --text is (tune: no PDF pages)")
    parser.add_argument("--work", required=True, help="folder for the pages and results")
    parser.add_argument("--jobs", type=int, default=6, help="pages read at a time (default 6)")
    parser.add_argument("--quick", action="store_true", help="one page per setting, two per PDF")
    parser.add_argument("--direction", choices=["given", "auto"], default="given",
                        help="nokari is told each page's direction (default), or finds it itself")
    args = parser.parse_args()

    per_setting, per_pdf = (1, 2) if args.quick else (4, 10)
    readers.NOKARI_DIRECTION = args.direction
    folder = os.path.join(args.work, "pages")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    with open(args.text, encoding="utf-8") as f:
        sentences = [line.rstrip("\n") for line in f if line.strip()]

    started = time.time()
    texts, usable = page_sets.text_pages(sentences, per_setting)
    with multiprocessing.Pool(args.jobs) as pool:
        pages = [p for made in pool.map(page_sets.make_text_page, [(t, folder) for t in texts]) for p in made]
        mixed = page_sets.mixed_pages(sentences, per_setting)
        pages += [p for made in pool.map(page_sets.make_mixed_page, [(m, folder) for m in mixed]) for p in made]
        documents = page_sets.document_pages(sentences, 1 if args.quick else 2)
        pages += [p for made in pool.map(page_sets.make_document_page, [(d, folder) for d in documents])
                  for p in made]
    if args.part == "test":
        pages += page_sets.make_pdf_pages(folder, per_pdf)
    for page in pages:
        with open(page.image[:-4] + ".txt", "w", encoding="utf-8") as f:
            f.write(page.truth)
    print(f"pages: {len(pages)} from {usable} {args.part} sentences, drawn in {time.time() - started:.0f} s",
          file=sys.stderr)

    # The slowest first, so that the pool ends together.
    tasks = sorted(((page, tool) for page in pages for tool in readers.TOOLS),
                   key=lambda task: (task[1] != "tesseract", not task[0].set.startswith("pdf:")))
    results = []
    started = time.time()
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        futures = {pool.submit(readers.read, tool, page.image, page.vertical, args.nokari, args.data,
                               page.set == page_sets.MIXED_SET): (page, tool)
                   for page, tool in tasks}
        for done, future in enumerate(concurrent.futures.as_completed(futures), 1):
            page, tool = futures[future]
            results.append(score(page, tool, *future.result()))
            if done % 100 == 0:
                print(f"read {done} / {len(tasks)}", file=sys.stderr)
    wall = time.time() - started
    results.sort(key=lambda r: (r["name"], r["tool"]))

    versions = readers.versions(args.nokari)
    with open(os.path.join(args.work, "results.json"), "w", encoding="utf-8") as f:
        json.dump({"versions": versions, "packages": readers.package_versions(), "jobs": args.jobs,
                   "quick": args.quick, "results": results}, f,
                  ensure_ascii=False, indent=1)
    report.plot(results, os.path.join(args.work, "cer.png"))
    sections = [
        f"{versions['nokari']} ({args.nokari}, dictionaries {args.data}) against {versions['tesseract']}; "
        f"{len(pages)} pages, {args.jobs} at a time, read in {wall:.0f} s.",
        "CER (edit distance over the truth's characters, NFKC, whitespace removed; Latin spaces: spaces "
        "between ASCII characters kept) and pages per second per core (CPU time of one process per page, "
        "loading included):", report.summary(results),
        "CER per set and face:", report.per_face(results),
        "CER by em size, per cent (nokari / tesseract):", report.per_size(results),
        "Typeset PDF pages at 300 dpi (bag CER: as if the reading order were right):", report.per_pdf_page(results),
        "Known kinds of error (edits):", report.error_kinds(results),
        "Speed:", report.speed(results),
    ]
    for tool in readers.TOOLS:
        sections.append(f"Worst confusions of {tool}, drawn pages (truth→read count): "
                        + report.confusions(results, tool))
        sections.append(f"Worst confusions of {tool}, PDF pages: " + report.confusions(results, tool, 15, True))
    text = "\n\n".join(sections) + "\n"
    with open(os.path.join(args.work, "report.md"), "w", encoding="utf-8") as f:
        f.write(text)
    print(text)
    print(f"report: {os.path.join(args.work, 'report.md')}, plot: {os.path.join(args.work, 'cer.png')}")


if __name__ == "__main__":
    main()
