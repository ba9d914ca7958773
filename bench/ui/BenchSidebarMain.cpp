// The sidebar with a large library: 2 000 saved hosts and 500 snippets. Measures, offscreen and
// in process, the time from a keystroke in the host filter to the repainted list, the time to
// show the hidden sidebar and paint it, and the time to build it; each against a plain repaint of
// the same sidebar measured in the same run. Painting is a grab() of the whole sidebar. Prints the
// figures.
//   bench_ui_sidebar [ROUNDS]
#include "app/studio/TermStudioViewModel.h"
#include "app/ui/sidebar/TermSidebarView.h"
#include "app/ui/sidebar/TermSidebarWidgets.h"
#include "app/ui/theme/TermTheme.h"
#include "bench/ui/BenchStudio.h"
#include "core/ssh/SSHHostColorTag.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace vornterm;
using Clock = std::chrono::steady_clock;

double medianMs(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

double timeMs(const std::function<void()>& run) {
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

TermVaultPayload largeLibrary() {
    TermVaultPayload payload = TermVaultPayload::defaultPayload();
    const char* groups[] = {"production", "staging", "lab", "edge", ""};
    for (int i = 0; i < 2000; ++i) {
        const std::string n = std::to_string(i);
        payload.hosts.emplace_back(
            TermUUID::generate(), "host-" + n + (i % 7 == 0 ? " database" : " web"),
            "node" + n + ".example.com", 22, i % 3 == 0 ? "deploy" : "", "", "", groups[i % 5],
            std::vector<std::string>{"t" + std::to_string(i % 50), "rack" + n}, false, 0,
            SSHHostColorTag::indigo, "", false);
    }
    payload.snippets.clear();
    for (int i = 0; i < 500; ++i) {
        payload.snippets.emplace_back(TermUUID::generate(), "snippet " + std::to_string(i),
                                      "group" + std::to_string(i % 12),
                                      "echo {{name}} " + std::to_string(i), "", i % 2 == 0);
    }
    return payload;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TermTheme::apply(app, TermTheme::Scheme::dark);
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 21;

    const auto dir = std::filesystem::temp_directory_path() /
                     ("vornterm-bench-sidebar-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "home");
    bench::BenchStudio studio(dir, largeLibrary(), dir / "home");
    const std::shared_ptr<TermStudioViewModel>& model = studio.model;

    // The same library change with no sidebar: the model's own share (vault write included).
    std::vector<double> changeAlone;
    for (int i = 0; i < 7; ++i) {
        SSHHostProfile extra(TermUUID::generate(), "alone " + std::to_string(i), "alone.example",
                             22, "", "", "", "", {}, false, 0, SSHHostColorTag::slate, "", false);
        changeAlone.push_back(timeMs([&] { model->saveHost(extra, std::nullopt); }));
    }

    std::unique_ptr<TermSidebarView> sidebar;
    const double buildMs = timeMs([&] {
        sidebar = std::make_unique<TermSidebarView>(model);
        sidebar->resize(300, 760);
        sidebar->show();
        (void)sidebar->grab();
    });
    QApplication::processEvents();

    // Baseline: repainting the unchanged sidebar.
    std::vector<double> repaint;
    for (int i = 0; i < rounds; ++i) {
        repaint.push_back(timeMs([&] { (void)sidebar->grab(); }));
    }

    // A keystroke in the host filter, then the repainted list. Alternating keys keep the list
    // changing: "1" narrows to the hosts with a 1, backspace widens to all again.
    std::vector<double> keystroke;
    QLineEdit* field = sidebar->hostFilter();
    field->setFocus();
    for (int i = 0; i < rounds; ++i) {
        const Qt::Key key = i % 2 == 0 ? Qt::Key_1 : Qt::Key_Backspace;
        keystroke.push_back(timeMs([&] {
            QTest::keyClick(field, key);
            (void)sidebar->grab();
        }));
    }

    // Opening the hidden sidebar: shown and painted.
    std::vector<double> open;
    for (int i = 0; i < rounds; ++i) {
        sidebar->hide();
        QApplication::processEvents();
        open.push_back(timeMs([&] {
            sidebar->show();
            QApplication::processEvents();
            (void)sidebar->grab();
        }));
    }

    // Re-reading the library into the filter index after a change: what every library change
    // costs the sidebar besides repainting the cards in view.
    std::vector<double> reindex;
    for (int i = 0; i < rounds; ++i) {
        TermHostFilterIndex index;
        reindex.push_back(timeMs([&] { index.update(model->hosts()); }));
    }

    // A library change (one host saved) while the sidebar shows the list.
    std::vector<double> change;
    for (int i = 0; i < std::min(rounds, 7); ++i) {
        SSHHostProfile extra(TermUUID::generate(), "extra " + std::to_string(i), "extra.example",
                             22, "", "", "", "", {}, false, 0, SSHHostColorTag::slate, "", false);
        change.push_back(timeMs([&] {
            model->saveHost(extra, std::nullopt);
            (void)sidebar->grab();
        }));
    }

    const double base = medianMs(repaint);
    std::printf("sidebar with %zu hosts and %zu snippets, %d rounds (offscreen, median ms)\n",
                model->hosts().size(), model->snippets().size(), rounds);
    std::printf("  plain repaint (baseline)        %8.3f ms\n", base);
    std::printf("  keystroke to repainted list     %8.3f ms  (%.2fx baseline, goal < 16 ms)\n",
                medianMs(keystroke), medianMs(keystroke) / base);
    std::printf("  open hidden sidebar and paint   %8.3f ms  (%.2fx baseline, goal < 16 ms)\n",
                medianMs(open), medianMs(open) / base);
    std::printf("  save one host, repaint list     %8.3f ms  (%.2fx baseline; includes the vault "
                "write)\n",
                medianMs(change), medianMs(change) / base);
    std::printf("  save one host, no sidebar       %8.3f ms  (the model alone)\n",
                medianMs(changeAlone));
    std::printf("  re-index the hosts for filtering %7.3f ms  (%.2fx baseline)\n",
                medianMs(reindex), medianMs(reindex) / base);
    std::printf("  first build and paint           %8.3f ms  (%.2fx baseline)\n", buildMs,
                buildMs / base);
    std::printf("  host cards built                %8zu      (for %zu hosts)\n",
                sidebar->hostList()->visibleCards().size(), model->hosts().size());

    sidebar.reset();
    studio.close();
    std::filesystem::remove_all(dir);
    return 0;
}
