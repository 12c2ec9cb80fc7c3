#pragma once

namespace tavi {

enum class StandardDirectory { Downloads, Desktop };

}  // namespace tavi
