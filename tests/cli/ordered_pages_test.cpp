// ordered_pages_test.cpp - pages read on worker threads come back in file
// and page order, and a run starts no more threads than it has pages.
#include "ordered_pages.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace nokari::cli {
namespace {

// The threads of this process (Linux).
size_t threadCount() {
    size_t n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (const dirent* e = readdir(d)) n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

TEST(OrderedPages, InOrderOnNoMoreThreadsThanPages) {
    struct Case {
        std::vector<int32_t> pages;  // of each file
        int jobs;
    };
    const Case cases[] = {
        {{1}, 8}, {{5}, 8}, {{5}, 2}, {{1, 3, 1, 2}, 4}, {{1, 3, 1, 2}, 1}, {{2, 2}, 16},
    };
    for (const Case& c : cases) {
        std::mutex mutex;
        std::set<std::thread::id> threads;
        size_t mostThreads = 0;  // of the process while a page is read
        const size_t before = threadCount();
        std::vector<std::pair<size_t, int32_t>> read;
        {
            OrderedPages<std::pair<size_t, int32_t>> pages(
                c.pages.size(), 0, c.jobs,
                [&](size_t file, int32_t page, const OrderedPages<std::pair<size_t, int32_t>>::SetEnd& setEnd) {
                    {
                        const std::lock_guard<std::mutex> lock(mutex);
                        threads.insert(std::this_thread::get_id());
                        mostThreads = std::max(mostThreads, threadCount());
                    }
                    if (page == 0) setEnd(c.pages[file]);
                    return std::make_pair(file, page);
                });
            size_t file = 0;
            int32_t page = 0;
            std::pair<size_t, int32_t> result;
            while (pages.next(&file, &page, &result)) {
                EXPECT_EQ(result, std::make_pair(file, page));
                read.push_back(result);
            }
        }
        std::vector<std::pair<size_t, int32_t>> expected;
        int32_t total = 0;
        for (size_t f = 0; f < c.pages.size(); ++f) {
            for (int32_t p = 0; p < c.pages[f]; ++p) expected.emplace_back(f, p);
            total += c.pages[f];
        }
        EXPECT_EQ(read, expected) << c.jobs << " jobs";
        const size_t most = static_cast<size_t>(std::min(c.jobs, static_cast<int>(total)));
        EXPECT_LE(threads.size(), most) << c.jobs << " jobs";
        // Workers started: none for one job, else at most one a page.
        EXPECT_LE(mostThreads, before + (c.jobs > 1 ? most : 0)) << c.jobs << " jobs";
    }
}

}  // namespace
}  // namespace nokari::cli
