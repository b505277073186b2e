// placeholder until the viewer windows land
