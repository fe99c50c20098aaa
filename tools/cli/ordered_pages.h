// ordered_pages.h - the pages of a run read on worker threads and handed
// back in reading order.
//
// A run reads the pages `firstPage` .. of each file in turn; how many pages
// a file holds is known only once its first page is decoded. OrderedPages
// calls `read(file, page, setEnd)` for every page on up to `jobs` threads,
// started as pages wait for them (on the caller's thread, in order, when
// `jobs` is 1) and answers the results
// through next() in file order, page order within a file, each as soon as
// it and every one before it are done. A reader of a file's first page
// calls setEnd(end) once the page count is known (the file's pages are then
// firstPage .. end - 1); a first page that never does is the file's only
// one. At most 2 x jobs pages are read ahead of the one next() waits for,
// so memory stays bounded however many files there are. While a file's
// page count is still unknown, the workers go on with the next files.
#ifndef NOKARI_CLI_ORDERED_PAGES_H
#define NOKARI_CLI_ORDERED_PAGES_H

#include <sched.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace nokari::cli {

// The cores this process may run on (at least 1). Inline: the option
// parser needs it without the runner (the command line's fuzz target).
inline int availableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? static_cast<int>(cores) : 1;
}

template <class Result>
class OrderedPages {
public:
    using SetEnd = std::function<void(int32_t end)>;
    using Read = std::function<Result(size_t file, int32_t page, const SetEnd& setEnd)>;

    // `firstPage`: 0-based, the same for every file; `jobs` >= 1.
    OrderedPages(size_t fileCount, int32_t firstPage, int jobs, Read read)
        : read_(std::move(read)), firstPage_(firstPage), jobs_(jobs < 1 ? 1 : jobs), files_(fileCount) {
        for (FileState& f : files_) f.next = firstPage;
        outPage_ = firstPage;
        readAhead_ = static_cast<size_t>(2 * jobs_);
        if (jobs_ > 1) {
            const std::lock_guard<std::mutex> lock(mutex_);
            startWorkers();
        }
    }

    // Stops the workers (each finishes the page it reads) and drops the
    // results not taken.
    ~OrderedPages() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        workAvailable_.notify_all();
        for (std::thread& t : workers_) t.join();
    }
    OrderedPages(const OrderedPages&) = delete;
    OrderedPages& operator=(const OrderedPages&) = delete;

    // The next page in order: false when every page was handed out.
    bool next(size_t* file, int32_t* page, Result* result) {
        if (outFile_ >= files_.size()) return false;
        *file = outFile_;
        *page = outPage_;
        if (jobs_ == 1) {
            FileState& f = files_[outFile_];
            *result = read_(outFile_, outPage_, [&f](int32_t end) { f.setEnd(end); });
            if (outPage_ == firstPage_ && !f.known) f.setEnd(firstPage_ + 1);
        } else {
            std::unique_lock<std::mutex> lock(mutex_);
            const Key key{outFile_, outPage_};
            resultReady_.wait(lock, [&] { return done_.count(key) != 0; });
            *result = std::move(done_[key]);
            done_.erase(key);
            --outstanding_;
            workAvailable_.notify_one();
        }
        // The file's page count is known by now: its first page is done.
        if (outPage_ + 1 < files_[outFile_].end) {
            ++outPage_;
        } else {
            ++outFile_;
            outPage_ = firstPage_;
        }
        return true;
    }

private:
    using Key = std::pair<size_t, int32_t>;

    struct FileState {
        bool started = false;  // its first page was handed to a worker
        bool known = false;    // its page count is known
        int32_t next = 0;      // the next page to hand out
        int32_t end = 0;       // one past its last page, once known
        void setEnd(int32_t e) {
            known = true;
            end = e > next ? e : next;
        }
    };

    // Pages that may be handed out now or once their files' first pages are
    // read, under the lock: a file not started counts its first page.
    size_t pagesWaiting() const {
        size_t waiting = 0;
        for (size_t i = head_; i < files_.size(); ++i) {
            const FileState& f = files_[i];
            if (!f.started) {
                ++waiting;
            } else if (f.known && f.next < f.end) {
                waiting += static_cast<size_t>(f.end - f.next);
            }
        }
        return waiting;
    }

    // Starts workers, up to `jobs`, until the idle ones cover the pages
    // waiting, under the lock. A run of one page starts one thread, not one
    // a core; a file's later pages start more once its first tells them.
    void startWorkers() {
        if (stopping_) return;
        size_t free = idle_;
        const size_t waiting = pagesWaiting();
        while (workers_.size() < static_cast<size_t>(jobs_) && free < waiting) {
            workers_.emplace_back([this] { work(); });
            ++free;
            ++idle_;  // counted idle until it takes a page
        }
    }

    // The earliest page that may be read now, under the lock.
    bool take(Key* key) {
        while (head_ < files_.size() && files_[head_].known && files_[head_].next >= files_[head_].end) ++head_;
        for (size_t i = head_; i < files_.size(); ++i) {
            FileState& f = files_[i];
            if (!f.started) {
                f.started = true;
                *key = Key{i, f.next++};
                return true;
            }
            if (f.known && f.next < f.end) {
                *key = Key{i, f.next++};
                return true;
            }
        }
        return false;
    }

    void work() {
        for (;;) {
            Key key;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                for (;;) {
                    if (stopping_) {
                        --idle_;
                        return;
                    }
                    if (outstanding_ < readAhead_ && take(&key)) break;
                    if (head_ >= files_.size()) {
                        --idle_;
                        return;
                    }
                    workAvailable_.wait(lock);
                }
                --idle_;
                ++outstanding_;
            }
            const bool first = key.second == firstPage_;
            Result result = read_(key.first, key.second, [this, &key](int32_t end) {
                {
                    const std::lock_guard<std::mutex> lock(mutex_);
                    files_[key.first].setEnd(end);
                    startWorkers();
                }
                workAvailable_.notify_all();
            });
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                if (first && !files_[key.first].known) files_[key.first].setEnd(firstPage_ + 1);
                done_.emplace(key, std::move(result));
                ++idle_;
            }
            workAvailable_.notify_all();
            resultReady_.notify_one();
        }
    }

    Read read_;
    int32_t firstPage_;
    int jobs_;
    size_t readAhead_ = 0;
    std::vector<FileState> files_;
    size_t head_ = 0;         // files before it are handed out entirely
    size_t outFile_ = 0;      // the page next() answers next
    int32_t outPage_ = 0;
    size_t outstanding_ = 0;  // handed out and not yet taken by next()
    size_t idle_ = 0;         // workers not reading a page
    bool stopping_ = false;
    std::map<Key, Result> done_;
    std::mutex mutex_;
    std::condition_variable workAvailable_;
    std::condition_variable resultReady_;
    std::vector<std::thread> workers_;
};

}  // namespace nokari::cli

#endif
