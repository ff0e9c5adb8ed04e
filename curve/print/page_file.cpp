#include "curve/print/page_file.h"

#include <cerrno>
#include <cstring>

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
    // Qt words a failed write of a file it has no name for as "Unknown
    // error"; the system's word is errno's, at the failure.
    const int error = errno;
    if (!failed_) failure_ = error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : file_.errorString();
    failed_ = true;
}

}  // namespace pendara::print
