// The out-of-line destructors anchor the type information and the tables of
// virtual operations of the stream interfaces in baselib, so that a stream
// made in a plug-in has the same type as seen from every other library.
#include "IO/IByteStream.h"
#include "IO/IFile.h"
#include "IO/IStringStream.h"

namespace Core {

IByteStream::~IByteStream() = default;
IByteStreamSeek::~IByteStreamSeek() = default;
IFile::~IFile() = default;
IStringStream::~IStringStream() = default;

}  // namespace Core
