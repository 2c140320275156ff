# Where the programs find their data: started elsewhere, installed, copied.
quorvane_test(dataLocationE2eTests e2e SOURCES e2e/dataLocationTests.cpp)
add_dependencies(dataLocationE2eTests quorvane quorvane-render)
# The user's settings folder of an installed copy.
quorvane_test(dataLocationUnitTests unit SOURCES unit/dataLocationTests.cpp LIBS dataLocation)
