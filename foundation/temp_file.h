// Temporary files owned by an object (CXlsTemporaryFile), the temporary name
// of a report page, and a heap byte block for texts converted to the ANSI
// code page (CByteBuffer).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// A uniquely named file in the private per-user temporary folder that lives
// as long as its object. Files are created exclusively with mode 0600 and
// written through the descriptor kept from their creation; names are the
// three characters "KVT", a hexadecimal number and ".tmp".
class CXlsTemporaryFile {
 public:
  static constexpr size_t kBufferSize = 16384;

  CXlsTemporaryFile() = default;
  virtual ~CXlsTemporaryFile();
  CXlsTemporaryFile(const CXlsTemporaryFile&) = delete;
  CXlsTemporaryFile& operator=(const CXlsTemporaryFile&) = delete;

  // Deletes any earlier file of this object and creates a new empty one.
  // With nameOnly the file is closed again and stays on disk, empty, for the
  // caller to overwrite by name; otherwise it is kept open for writing.
  // 1 on success, 0 on failure (nothing is left open then).
  int Create(int nameOnly);
  // The full path of the file; empty when the object holds none.
  const std::string& GetName() const { return m_name; }

  // Appends through the 16384-byte write buffer. 0 when the file is not open,
  // the bytes are null (a failed encoding) or a write fails; a failure
  // sticks (see HasFailed) and later writes do nothing.
  int WriteBuffered(const void* bytes, size_t count);
  // WriteBuffered of a NUL-terminated string without its NUL; 0 for null.
  int WriteString(const char* text);
  // Writes at once (after any buffered bytes, so the order is kept); 1 only
  // when every byte was written.
  int WriteDirect(const void* bytes, size_t count);
  int WriteDirect(const char* text);
  // Create, WriteDirect, Close; 1 when all succeed. On failure no file stays.
  int CreateWithBytes(const void* bytes, size_t count);

  // Writes the buffered bytes and closes the descriptor; the file stays.
  // 1 when every write so far and the close succeeded.
  int Close();
  // Close, then delete the file and forget its name.
  void Clear();

  bool IsOpen() const { return m_fd >= 0; }
  // True once any write (or the close) of the current file failed.
  bool HasFailed() const { return m_failed; }

 private:
  bool Flush();
  int Fail();

  std::string m_name;
  int m_fd = -1;
  std::unique_ptr<char[]> m_buffer;
  size_t m_used = 0;
  bool m_failed = false;
};

// Creates a new empty file for a page workbook or work file in the private
// temporary folder ("CFT", a hexadecimal number, ".tmp"; mode 0600) and
// returns its path; empty on failure.
std::string MakeTempFileName();

// A heap byte block with its size. Texts set into it are followed by a
// terminating NUL (one byte, or one wide character) that the size does not
// count; GetData never returns null.
class CByteBuffer {
 public:
  CByteBuffer() = default;
  explicit CByteBuffer(const char* text);
  explicit CByteBuffer(const char16_t* wideText);
  CByteBuffer(const CByteBuffer& other);
  CByteBuffer& operator=(const CByteBuffer& other);
  CByteBuffer(CByteBuffer&& other) noexcept;
  CByteBuffer& operator=(CByteBuffer&& other) noexcept;
  ~CByteBuffer() = default;

  // Gives the block `size` bytes, keeping the old contents up to the smaller
  // size (bytes beyond them are zero), or zeroing all with zeroFill. Returns
  // the data pointer: null for size 0, or for a negative size (the buffer is
  // then left unchanged).
  char* Resize(int size, int zeroFill = 0);

  // Set the contents. They return the length stored (bytes, or characters
  // for SetWideText), or -1 on bad input, which empties the buffer.
  int SetBytes(const void* bytes, int count);
  int SetText(const char* text, int length = -1);
  int SetWideText(const char16_t* text, int length = -1);
  // Converts a NUL-terminated wide text to the ANSI code page. A character
  // the code page cannot hold (or a lone surrogate) is a failure: the buffer
  // is emptied and -1 returned; nothing becomes "?".
  int SetFromWide(const char16_t* text);
  int SetFromWide(std::u16string_view text);

  // The bytes, or an empty string when there are none.
  const char* GetData() const { return m_data ? m_data.get() : kEmpty; }
  // The contents read as a wide text (after SetWideText).
  const char16_t* GetWideText() const;
  int GetSize() const { return m_size; }
  std::string_view View() const { return {GetData(), static_cast<size_t>(m_size)}; }

 private:
  static constexpr const char* kEmpty = "";
  // Every block carries two zero bytes past its size, so that the contents
  // always end in a NUL of either width.
  static constexpr int kTerminator = 2;

  std::unique_ptr<char[]> m_data;
  int m_size = 0;
};
