// The answers of the run-time down-cast from IObject to an interface, kept
// per thread for each kind of object met.
//
// A handle casts its object on every use, and for the interfaces the
// objects implement through several bases the search through the class
// hierarchy costs more than most calls it comes before. Its answer depends
// on nothing but the object's dynamic type, the place of the IObject part
// within the whole object, and the type asked for, so that once found it
// holds for every object of that kind. A library loaded may lie where one
// unloaded lay, its type descriptions at the same addresses: every answer
// kept is then forgotten (ForgetCasts).
#pragma once

#include "Object/IObject.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <typeinfo>

namespace Core {

struct CastQuestion {
    const std::type_info* whole;   // the object's dynamic type
    std::ptrdiff_t objectAt;       // where its IObject part is within it
    const std::type_info* target;  // the type asked for
};

// The answer to a question: the target part's place within the whole object.
inline constexpr std::ptrdiff_t kNotOfTheType = PTRDIFF_MIN;

// What this thread remembers of question, if anything.
std::optional<std::ptrdiff_t> RecalledCast(const CastQuestion& question);
// Keeps answer for question on this thread, in place of an older one.
void RememberCast(const CastQuestion& question, std::ptrdiff_t answer);
// Makes every thread forget what it kept.
void ForgetCasts();

// dynamic_cast<T*>(object) for an object that is not null.
template <class T>
T* CastObject(IObject* object) {
    char* const whole = static_cast<char*>(dynamic_cast<void*>(object));
    const CastQuestion question{&typeid(*object), reinterpret_cast<char*>(object) - whole, &typeid(T)};
    if (const std::optional<std::ptrdiff_t> answer = RecalledCast(question))
        return *answer == kNotOfTheType ? nullptr : reinterpret_cast<T*>(whole + *answer);
    T* const typed = dynamic_cast<T*>(object);
    RememberCast(question, typed == nullptr ? kNotOfTheType
                                            : reinterpret_cast<char*>(const_cast<std::remove_cv_t<T>*>(typed)) - whole);
    return typed;
}

}  // namespace Core
