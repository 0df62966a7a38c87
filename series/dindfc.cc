#include "series/dindfc.h"

#include <boost/math/distributions/normal.hpp>

namespace series {

namespace {

// Out-of-range arguments are screened before the call, so the library must
// never throw or report; it returns its best value silently.
namespace policies = boost::math::policies;
using QuietPolicy = policies::policy<
    policies::domain_error<policies::ignore_error>,
    policies::pole_error<policies::ignore_error>,
    policies::overflow_error<policies::ignore_error>,
    policies::underflow_error<policies::ignore_error>,
    policies::denorm_error<policies::ignore_error>,
    policies::evaluation_error<policies::ignore_error>,
    policies::rounding_error<policies::ignore_error>,
    policies::indeterminate_result_error<policies::ignore_error>>;

constexpr int kOutsideOpenInterval = 30000;

}  // namespace

void dindfc(double p, double& x, int& icon) {
  // Written so that a NaN fails the test too.
  if (!(p > 0.0 && p < 1.0)) {
    x = 0.0;
    icon = kOutsideOpenInterval;
    return;
  }
  // Evaluated in extended precision and rounded once to double: evaluated in
  // double, the inverse error function and the scaling by sqrt(2) each add
  // their own rounding, and the result strays up to three units in the last
  // place; this way it stays within one.
  const boost::math::normal_distribution<long double, QuietPolicy> standard;
  x = static_cast<double>(boost::math::quantile(
      boost::math::complement(standard, static_cast<long double>(p))));
  icon = 0;
}

}  // namespace series
