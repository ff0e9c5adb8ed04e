#include "curve/print/page_file.h"

namespace pendara::print {

bool PageFile::Finish(std::string* reason) {
    if (isOpen()) QIODevice::close();
    // The file stays open: the spooler reads the document from it.
    if (file_.isOpen() && (!file_.flush() || file_.error() != QFileDevice::NoError)) fail();
    if (failed_) *reason = failure_.toStdString();
    return !failed_;
}

qint64 PageFile::writeData(const char* data, qint64 size) {
    const qint64 written = file_.write(data, size);
    if (written != size) fail();
    return written;
}

void PageFile::fail() {
    if (!failed_) failure_ = file_.errorString();
    failed_ = true;
}

}  // namespace pendara::print
