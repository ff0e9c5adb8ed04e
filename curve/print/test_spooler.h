#pragma once
// The printer's spooler for tests and benchmarks: a default printer of the
// test's choosing (an A4 sheet with quarter-inch margins), or none, or
// CUPS's; documents written as dir/print-N.pdf (N from 1) in place of being
// printed, or printed through CUPS where no folder is given.

#include <memory>
#include <optional>
#include <string>

#include "curve/print/spooler.h"

namespace pendara::print::testing {

class TestSpooler final : public Spooler {
public:
    TestSpooler();
    ~TestSpooler() override;

    // The printer that counts as the default one, unless cupsPrinter.
    std::optional<DefaultPrinter> printer = DefaultPrinter{"Test", -3};
    bool cupsPrinter = false;
    // Where documents go; empty: to CUPS.
    std::string outputDir;
    int documents = 0;
    std::string lastOutput;  // the path of the last document written there

    std::optional<DefaultPrinter> FindPrinter(std::string* reason, QPageLayout* layout) override;
    std::unique_ptr<QFileDevice> NewDocument(std::string* message) override;
    std::string DocumentFolder() const override;
    int Send(QFileDevice& document, const std::string& title, int quality, std::string* reason) override;

private:
    std::unique_ptr<Spooler> cups_;
    std::string pending_;
};

// ThePrinter anew on a test spooler, which it owns; the spooler to set up.
TestSpooler& UseTestSpooler();

}  // namespace pendara::print::testing
