// The JUnit XML writer.
#include "script/JUnit.h"

namespace script {

std::string JUnitXml(std::span<const ScriptRecord>) {
    return {};
}

}  // namespace script
