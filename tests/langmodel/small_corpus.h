// small_corpus.h - a few lines of Japanese with Latin words, digits and
// spaces, and the model estimated from them, for the language model tests.
#pragma once

#include <string>
#include <vector>

#include "language_model.h"
#include "ngram_estimator.h"
#include "utf8_text.h"

namespace nokari::lm::testing {

inline const std::vector<std::string>& smallCorpus() {
    static const std::vector<std::string> lines = {
        "パッケージをインストールするには apt-get install を使います。",
        "パッケージの一覧はデータベースに入っています。",
        "カーネルのバージョンは 6.1 です。",
        "人口の多い町には大きな口の川があります。",
        "ロボットのプログラムを書きます。",
        "Debian のパッケージは 2 万以上あります。",
        "このコマンドは root で実行します。",
        "パッケージを削除するには apt-get remove を使います。",
        "メールを送る前にデータを確認します。",
        "Ｄｅｂｉａｎ　の　ＦＡＱ　を読みます。",
        "力を入れてカードを入れます。",
        "二つのファイルを比べます。",
        "駅の入口で待ちます。",
        "北口と南口と入口があります。",
        "ハイブリッドのプログラムです。",
    };
    return lines;
}

inline ModelImage smallModelImage(const EstimatorOptions& options, EstimatorReport* report = nullptr) {
    NgramEstimator estimator;
    for (const std::string& line : smallCorpus()) estimator.addSentence(foldLine(decodeUtf8(line)));
    return estimator.estimate(options, report);
}

inline EstimatorOptions smallOptions(uint32_t order = 4) {
    EstimatorOptions o;
    o.order = order;
    o.minCharCount = 2;
    o.minCounts = {1, 1, 1, 2};
    return o;
}

// The order-4 model of the small corpus, loaded once (the tests of the
// line search and of the choice table read with it).
inline const LanguageModel& smallLoadedModel() {
    static const LanguageModel model = [] {
        LanguageModel m;
        std::string error;
        m.loadBytes(encodeModel(smallModelImage(smallOptions(4))), &error);  // loaded() tells
        return m;
    }();
    return model;
}

}  // namespace nokari::lm::testing
