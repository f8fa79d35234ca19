<html><head><title>TessalyCRM 2.0</title></head><body><h1>TessalyCRM 2.0</h1></body></html>
