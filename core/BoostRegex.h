// The one way into Boost.Regex. Every unit that uses it includes this header
// before any Boost header, so that all of them match with the same settings:
//
// - BOOST_REGEX_MAX_STATE_COUNT: how many states one match may visit before it
//   gives up with an error. clsRegEx walks its subject with a bidirectional
//   iterator, for which the engine takes this number as it is (for one with
//   random access it allows at least the length of the text times the square
//   of the expression's size, which a long expression makes unbounded).
//   Matching a field name takes far fewer; Boost's own limit, 10^8, lets a
//   hostile expression such as "(a+)+$" against a long run of "a" cost about
//   a second per match.
// - BOOST_REGEX_NO_EXTERNAL_TEMPLATES: the matcher is instantiated here, with
//   the limit above. Without it the compiled Boost library's own instances,
//   made with the default limit, would do the matching.
#pragma once

#ifdef BOOST_REGEX_CONFIG_HPP
#error "core/BoostRegex.h must be included before any Boost.Regex header"
#endif

#define BOOST_REGEX_MAX_STATE_COUNT 1000000
#define BOOST_REGEX_NO_EXTERNAL_TEMPLATES

#include <boost/regex.hpp>
