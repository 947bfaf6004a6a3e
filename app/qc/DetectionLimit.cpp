/*
 * Works out a detection limit in steps: mean, sample standard deviation, Student's t from a table,
 * and the product of the last two. It returns early, with zeros left in place, when there are too
 * few replicates for the next step.
 */
#include "qc/DetectionLimit.h"

#include <cmath>

namespace {

// One-sided 99 % values for 1 to 30 degrees of freedom.
constexpr double kT99[30]
    = { 31.821, 6.965, 4.541, 3.747, 3.365, 3.143, 2.998, 2.896, 2.821, 2.764, 2.718, 2.681, 2.650, 2.624, 2.602, 2.583,
          2.567, 2.552, 2.539, 2.528, 2.518, 2.508, 2.500, 2.492, 2.485, 2.479, 2.473, 2.467, 2.462, 2.457 };

struct Row
{
    int df;
    double t;
};
constexpr Row kT99Large[] = { { 40, 2.423 }, { 60, 2.390 }, { 120, 2.358 } };
constexpr double kT99Infinite = 2.326;

} // namespace

double StudentT99(int degreesOfFreedom)
{
    if (degreesOfFreedom < 1)
        return 0;
    if (degreesOfFreedom <= 30)
        return kT99[degreesOfFreedom - 1];
    // Starts from the row for 30 and moves up while a row's df is reached: 35 gives 2.457, 50
    // gives 2.423, 1000 gives 2.358.
    double t = kT99[29];
    for (const Row& row : kT99Large)
        if (degreesOfFreedom >= row.df)
            t = row.t;
    return degreesOfFreedom > 1000 ? kT99Infinite : t;
}

CDetectionLimit MethodDetectionLimit(const std::vector<float>& replicates)
{
    CDetectionLimit d;
    d.count = static_cast<int>(replicates.size());
    if (d.count == 0)
        return d;
    double sum = 0;
    for (float r : replicates)
        sum += r;
    d.mean = sum / d.count;
    if (d.count < 2)
        return d;
    double squares = 0;
    for (float r : replicates)
        squares += (r - d.mean) * (r - d.mean);
    d.stdDev = std::sqrt(squares / (d.count - 1));
    d.t = StudentT99(d.count - 1);
    d.mdl = d.t * d.stdDev;
    // The limit is filled in from two replicates on; valid alone tells whether there were enough.
    d.valid = d.count >= kMdlMinReplicates;
    return d;
}
