#pragma once

#include <memory>

namespace Engine {

// Makes the implementation object of a facade. Every facade of the library owns exactly one
// implementation, made here, so that the choice of implementation class stays in one place.
template <typename Impl, typename... Args>
std::unique_ptr<Impl> createImpl(Args&&... args) {
    return std::unique_ptr<Impl>(new Impl(std::forward<Args>(args)...));
}

}  // namespace Engine
