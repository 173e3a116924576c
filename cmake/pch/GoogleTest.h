// GoogleTest and GoogleMock, which every test source includes, compiled once
// per build. Headers only: no macro or declaration of our own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
