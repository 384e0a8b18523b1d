// Compound file streams through libgsf's OLE reader. glib's headers stay in
// this file: they define TRUE and FALSE, which would clash with ours.
#include "platform/storage/compound_file.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/win/library.h"

namespace cf {

namespace {

void IgnoreLog(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// libgsf (and the GLib, GIO, libxml2 and ICU it brings) is loaded only when a
// compound file is opened: only encrypted packages are compound files, and
// loading it at start-up would cost every process several milliseconds.
struct GsfApi {
  decltype(&gsf_init) init = nullptr;
  decltype(&gsf_input_stdio_new) inputStdioNew = nullptr;
  decltype(&gsf_infile_msole_new) infileMsoleNew = nullptr;
  decltype(&gsf_infile_child_by_name) childByName = nullptr;
  decltype(&gsf_infile_num_children) numChildren = nullptr;
  decltype(&gsf_infile_get_type) infileType = nullptr;
  decltype(&gsf_input_size) inputSize = nullptr;
  decltype(&gsf_input_remaining) inputRemaining = nullptr;
  decltype(&gsf_input_read) inputRead = nullptr;
  decltype(&g_object_unref) objectUnref = nullptr;
  decltype(&g_error_free) errorFree = nullptr;
  decltype(&g_log_set_handler) logSetHandler = nullptr;
  decltype(&g_type_check_instance_is_a) instanceIsA = nullptr;

  bool Load() {
    // The run-time library of the package the build used (libgsf-1-114);
    // GLib's functions are found through libgsf's own dependencies.
    LoadedLibrary library;
    if (!library.Open("libgsf-1.so.114")) return false;
    return library.Bind(init, "gsf_init")
        .Bind(inputStdioNew, "gsf_input_stdio_new")
        .Bind(infileMsoleNew, "gsf_infile_msole_new")
        .Bind(childByName, "gsf_infile_child_by_name")
        .Bind(numChildren, "gsf_infile_num_children")
        .Bind(infileType, "gsf_infile_get_type")
        .Bind(inputSize, "gsf_input_size")
        .Bind(inputRemaining, "gsf_input_remaining")
        .Bind(inputRead, "gsf_input_read")
        .Bind(objectUnref, "g_object_unref")
        .Bind(errorFree, "g_error_free")
        .Bind(logSetHandler, "g_log_set_handler")
        .Bind(instanceIsA, "g_type_check_instance_is_a")
        .Bound();
  }
};

// The loaded functions, or null when libgsf cannot be loaded.
const GsfApi* Gsf() {
  static const GsfApi* api = [] () -> const GsfApi* {
    static GsfApi loaded;
    if (!loaded.Load()) return nullptr;
    loaded.init();
    // A damaged file is an expected input, reported through our results;
    // the OLE reader's own complaints about it would only fill stderr. Some
    // of libgsf's come through the default domain (null), which this
    // system does not use for messages of its own.
    const auto levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_MESSAGE |
                                                    G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG);
    for (const char* domain : {"libgsf", "libgsf:msole", "libgsf:open_pkg", "libgsf:tar", "libgsf:zip",
                               static_cast<const char*>(nullptr)})
      loaded.logSetHandler(domain, levels, IgnoreLog, nullptr);
    return &loaded;
  }();
  return api;
}

template <class T>
void Unref(T*& object) {
  // An object exists only once the library was loaded.
  if (object) Gsf()->objectUnref(object);
  object = nullptr;
}

}  // namespace

namespace {
// Opens a regular file for reading; never blocks on a FIFO or a device.
int OpenRegularFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}
}  // namespace

bool HasCompoundFileSignature(const std::string& path) {
  int fd = OpenRegularFile(path);
  if (fd < 0) return false;
  unsigned char head[sizeof kCompoundFileSignature];
  size_t got = 0;
  while (got < sizeof head) {
    ssize_t n = read(fd, head + got, sizeof head - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  return got == sizeof head && std::memcmp(head, kCompoundFileSignature, sizeof head) == 0;
}

struct CompoundFile::Impl {
  GsfInput* source = nullptr;
  GsfInfile* storage = nullptr;
  GsfInput* stream = nullptr;

  ~Impl() { CloseAll(); }
  void CloseAll() {
    Unref(stream);
    Unref(storage);
    Unref(source);
  }
};

CompoundFile::CompoundFile() : m_impl(std::make_unique<Impl>()) {}
CompoundFile::~CompoundFile() = default;

CompoundFile::OpenResult CompoundFile::Open(const std::string& path) {
  m_impl->CloseAll();
  // The signature first: libgsf would otherwise take any file to parse.
  int fd = OpenRegularFile(path);
  if (fd < 0) return OpenResult::CannotRead;
  close(fd);
  if (!HasCompoundFileSignature(path)) return OpenResult::NotCompoundFile;
  const GsfApi* gsf = Gsf();
  if (!gsf) return OpenResult::Unavailable;
  GError* error = nullptr;
  // The stdio input opens the file with mode "rb": nothing is ever written.
  m_impl->source = gsf->inputStdioNew(path.c_str(), &error);
  if (error) gsf->errorFree(error);
  error = nullptr;
  if (!m_impl->source) return OpenResult::CannotRead;
  m_impl->storage = gsf->infileMsoleNew(m_impl->source, &error);
  if (error) gsf->errorFree(error);
  if (!m_impl->storage) {
    m_impl->CloseAll();
    return OpenResult::Damaged;
  }
  return OpenResult::Ok;
}

bool CompoundFile::IsOpen() const { return m_impl->storage != nullptr; }

bool CompoundFile::Close() {
  const bool wasOpen = IsOpen();
  m_impl->CloseAll();
  return wasOpen;
}

bool CompoundFile::OpenStream(std::string_view name) {
  Unref(m_impl->stream);
  if (!m_impl->storage) return false;
  const std::string key(name);
  const GsfApi* gsf = Gsf();  // loaded: the storage is open
  GsfInput* child = gsf->childByName(m_impl->storage, key.c_str());
  if (!child) return false;
  // A storage (sub-folder) has children; a stream reports -1.
  const bool isFolder = gsf->instanceIsA(reinterpret_cast<GTypeInstance*>(child), gsf->infileType()) &&
                        gsf->numChildren(reinterpret_cast<GsfInfile*>(child)) >= 0;
  if (isFolder || gsf->inputSize(child) < 0) {
    gsf->objectUnref(child);
    return false;
  }
  m_impl->stream = child;
  return true;
}

bool CompoundFile::HasStream() const { return m_impl->stream != nullptr; }

uint64_t CompoundFile::StreamSize() const {
  return m_impl->stream ? static_cast<uint64_t>(Gsf()->inputSize(m_impl->stream)) : 0;
}

uint64_t CompoundFile::Remaining() const {
  if (!m_impl->stream) return 0;
  const gsf_off_t left = Gsf()->inputRemaining(m_impl->stream);
  return left > 0 ? static_cast<uint64_t>(left) : 0;
}

bool CompoundFile::Read(void* buffer, size_t count) {
  if (!m_impl->stream || (count && !buffer)) return false;
  if (count > Remaining()) return false;
  auto* out = static_cast<guint8*>(buffer);
  // Moderate pieces keep libgsf's own buffers small.
  constexpr size_t kPiece = size_t{1} << 20;
  while (count > 0) {
    const size_t n = std::min(kPiece, count);
    if (!Gsf()->inputRead(m_impl->stream, n, out)) return false;
    out += n;
    count -= n;
  }
  return true;
}

bool CompoundFile::CloseStream() {
  const bool had = m_impl->stream != nullptr;
  Unref(m_impl->stream);
  return had;
}

}  // namespace cf
