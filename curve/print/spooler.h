#pragma once
// Where the printer's pages go: the default printer with its page, a file
// for each document, and the job that sends it. The program's spooler is
// CUPS's (cups_spooler.h); tests and benchmarks give the printer one of
// their own.

#include <QFileDevice>
#include <QPageLayout>
#include <memory>
#include <optional>
#include <string>

#include "curve/print/cups_printer.h"

namespace pendara::print {

class Spooler {
public:
    virtual ~Spooler() = default;

    // The default printer, and with layout its page: its default medium with
    // the printable area as its margins. nullopt with the reason when there
    // is none, or with no reason when the program ended while it asked.
    virtual std::optional<DefaultPrinter> FindPrinter(std::string* reason, QPageLayout* layout) = 0;
    // A file for the next document, open for writing; null with the message
    // for the user when there is none.
    virtual std::unique_ptr<QFileDevice> NewDocument(std::string* message) = 0;
    // The folder the documents are kept in, for the user's messages.
    virtual std::string DocumentFolder() const = 0;
    // Sends the finished document, written whole, as one job. The job's
    // number, or 0 with the reason (none when the program ended meanwhile).
    virtual int Send(QFileDevice& document, const std::string& title, int quality, std::string* reason) = 0;
};

}  // namespace pendara::print
