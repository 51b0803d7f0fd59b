// The argument rules of the function table, checked once for every library.
#include "hllapi/Dispatch.h"

namespace hllapi {

namespace {

bool WritesBuffer(Use use) {
    return use == Use::Out || use == Use::InOut;
}

}  // namespace

std::int32_t Route(Library& library, std::int32_t function, char* data, std::int32_t* length,
                   std::int32_t* position) {
    const FunctionInfo* info = FindFunction(function);
    if (!info || !library.Answers(function)) return rc::kNotSupported;
    if (info->needsConnection && !library.Connected()) return rc::kNotConnected;
    if (!info->argumentsOptional) {
        if (info->length != Use::None && !length) return rc::kParameterError;
        if (!data) {
            if (WritesBuffer(info->data) || info->dataBytes > 0) return rc::kParameterError;
            // A count of zero or less reads nothing; the handler says what it makes of it.
            if (info->data == Use::In && length && *length > 0) return rc::kParameterError;
        }
    }
    return library.Answer(Call{*info, data, length, *position});
}

std::int32_t Dispatch(Library& library, std::int32_t* function, char* data, std::int32_t* length,
                      std::int32_t* position) noexcept {
    return Guarded(function, position, [&](std::int32_t number) {
        return Route(library, number, data, length, position);
    });
}

}  // namespace hllapi
