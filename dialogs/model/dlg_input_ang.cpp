/*
 * Keeps one angle for the whole process, changeable through the returned reference.
 */
#include "dialogs/model/dlg_input_ang.h"

double& FixedRotationAngle()
{
    static double degrees = 10.0;
    return degrees;
}
