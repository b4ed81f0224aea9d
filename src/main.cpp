/*
 * Runs the program with the product's sensor thread as the link.
 */
#include "app/startup.hpp"
#include "module/treadgrid/sensor_threads.hpp"

int main() { return run_program(start_sensor_thread_with_existing_vec); }
