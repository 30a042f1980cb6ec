#pragma once
// Reading a raw HTTP response header block (lines separated by CR LF) and the first body bytes
// of a probed address. Field names match without regard to case.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The first line whose lower-case form starts with the lower-case prefix; empty if none.
std::string FindHeaderLine(std::string_view headers, std::string_view prefix);
// The number at the start of the text after the status line's first blank; 0 when none.
int StatusCode(std::string_view headers);
// The leading digits of the Content-Length value, or UnknownSize.
std::string ContentLength(std::string_view headers);
// The complete length a Content-Range value ends with ("bytes 0-1023/4000" gives "4000", and
// "bytes */0" of an unsatisfiable range "0"), or UnknownSize when it is "*" or missing.
std::string ContentRangeTotal(std::string_view headers);
// The media type of Content-Type, without parameters; empty when missing.
std::string ContentTypeOf(std::string_view headers);
// The extension "mim.txt" gives the content type; empty when none applies.
std::string ContentTypeExt(std::string_view headers, const std::vector<std::string>& mimLines);
// The extension of the first "mim.txt" line that lists type + ";"; empty when none.
std::string ExtensionForType(std::string_view type, const std::vector<std::string>& mimLines);
// The Location value, trimmed; empty when missing.
std::string LocationOf(std::string_view headers);

// Upper-case hexadecimal, two digits per byte, high half first.
std::string HexOf(const unsigned char* bytes, std::size_t count);
std::string HexOf(std::string_view bytes);
// The size an ".ator" file records in its header, or UnknownSize when the bytes do not hold it.
std::string AtorSize(const unsigned char* bytes, std::size_t count);

// The address's extension with its point, as a file name's: from the last "." on, nothing when
// a ":" or "\" follows that point. Case as given.
std::string AddressExtension(std::string_view address);

}  // namespace korvane
