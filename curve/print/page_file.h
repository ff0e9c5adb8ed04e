#pragma once
// The document's file. Qt's PDF writer does not look at what its writes
// return, and a file's error is cleared again by a close that succeeds: on
// a full disk the page would go to the printer cut short. This device
// keeps the first failure.

#include <QFileDevice>
#include <QIODevice>
#include <QString>
#include <string>

namespace pendara::print {

class PageFile final : public QIODevice {
public:
    // file: open for writing.
    explicit PageFile(QFileDevice& file) : file_(file) { QIODevice::open(WriteOnly); }

    // Flushes the file. False, with the system's reason, when any of the
    // document failed to reach it.
    bool Finish(std::string* reason);

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    void fail();

    QFileDevice& file_;
    bool failed_ = false;
    QString failure_;
};

}  // namespace pendara::print
